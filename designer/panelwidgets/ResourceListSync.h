#pragma once
// Keeps a TResourceList in step with a document during one refresh: the
// owner visits every object that should be listed (Sync, with its group);
// End then deletes the entries of objects that were not visited, puts the
// entries in group and index order and shows the group headers in use. The
// list's repaint is held from the first change to End. Each entry keeps its
// icon's index, so an unchanged entry is left alone. Shared by the panel
// designer windows. GUI thread.
#include "designer/panelwidgets/ResourceList.h"

#include <QIcon>
#include <functional>

namespace zdm {

class TResourceListSync {
public:
    // The icon index of an object and the icon of an index.
    using TImageIndexOf = std::function<int(const TZDMObject* Object)>;
    using TIconOf = std::function<QIcon(int ImageIndex)>;

    // Starts a refresh: every entry of List counts as stale until visited.
    TResourceListSync(TResourceList* List, TImageIndexOf ImageIndexOf, TIconOf IconOf);
    // Ends the refresh when End was not called (stale entries are then kept).
    ~TResourceListSync();
    TResourceListSync(const TResourceListSync&) = delete;
    TResourceListSync& operator=(const TResourceListSync&) = delete;

    // The entry of Object, made when it has none (or when the entry found is
    // of another group: that of a gone object at the same address), with the
    // object's name as caption and its icon; Added tells whether it was made now.
    QListWidgetItem* Sync(TZDMObject* Object, int Group, bool* Added = nullptr);
    // Entries not visited so far.
    const QList<QListWidgetItem*>& Stale() const { return mStale; }
    // Deletes the entries not visited, sorts, shows the headers in use and
    // lets the list repaint.
    void End();

    // The icon index an entry was given (-1 when none).
    static int ImageIndexOfItem(const QListWidgetItem* Item);

private:
    void BeginListUpdate();

    TResourceList* mList;
    TImageIndexOf mImageIndexOf;
    TIconOf mIconOf;
    QList<QListWidgetItem*> mStale;
    bool mListUpdating = false;
    bool mEnded = false;
};

} // namespace zdm
