/*
 * Runs one refresh of a TResourceList. The constructor marks every current entry stale, and each
 * Sync takes the visited entry off that stale list, then updates it or adds a new one. End deletes
 * the entries still stale, sorts the list and lets it repaint again. Repainting is switched off
 * only at the first real change, so a refresh that changes nothing never touches it. The
 * destructor turns repainting back on if End was never reached.
 */
#include "designer/panelwidgets/ResourceListSync.h"

#include "model/ZDMObject.h"
#include "model/widgets/ZDMWidgets.h"

namespace zdm {

namespace {
// The icon index is stored on the entry under this role, so Sync can compare it with the object's
// current index and skip setIcon when nothing changed.
constexpr int ImageIndexRole = Qt::UserRole + 4;
}

TResourceListSync::TResourceListSync(TResourceList* List, TImageIndexOf ImageIndexOf, TIconOf IconOf)
    : mList(List), mImageIndexOf(std::move(ImageIndexOf)), mIconOf(std::move(IconOf)), mStale(List->ObjectItems()) {}

TResourceListSync::~TResourceListSync() {
    if (mListUpdating && !mEnded) mList->setUpdatesEnabled(true);
}

int TResourceListSync::ImageIndexOfItem(const QListWidgetItem* Item) {
    if (!Item) return -1;
    const QVariant value = Item->data(ImageIndexRole);
    return value.isValid() ? value.toInt() : -1;
}

void TResourceListSync::BeginListUpdate() {
    if (!mListUpdating) mList->setUpdatesEnabled(false);
    mListUpdating = true;
}

QListWidgetItem* TResourceListSync::Sync(TZDMObject* Object, int Group, bool* Added) {
    const QString name = Object->GetName();
    const int image = mImageIndexOf(Object);
    QListWidgetItem* entry = mList->FindItem(Object);
    if (entry && GetGroupID(entry) != Group) {
        // The entry of an object that has gone, whose memory the new object
        // took before a refresh could drop it: it goes, the new object gets
        // an entry in its own group.
        mStale.removeOne(entry);
        BeginListUpdate();
        mList->DeleteItem(entry);
        entry = nullptr;
    }
    // Added is also true in the group-mismatch case above, because entry was cleared there.
    if (Added) *Added = entry == nullptr;
    if (entry) {
        mStale.removeOne(entry);
        if (entry->text() != name) {
            BeginListUpdate();
            entry->setText(name);
        }
        if (ImageIndexOfItem(entry) != image) {
            BeginListUpdate();
            entry->setData(ImageIndexRole, image);
            entry->setIcon(mIconOf(image));
        }
        return entry;
    }
    BeginListUpdate();
    entry = mList->AddItem(Object, name, mIconOf(image), Group);
    entry->setData(ImageIndexRole, image);
    return entry;
}

void TResourceListSync::End() {
    // A second End does nothing, and mEnded also stops the destructor from enabling updates again.
    if (mEnded) return;
    mEnded = true;
    for (QListWidgetItem* entry : mStale) {
        BeginListUpdate();
        mList->DeleteItem(entry);
    }
    mStale.clear();
    mList->SortItems();
    if (mListUpdating) mList->setUpdatesEnabled(true);
}

} // namespace zdm
