/*
 * Holds the model-reader fallback for integers that are not plain decimals, the tally of unknown
 * element names, and the warning box that lists those names.
 */
#include "panelkit/PanelXml.h"

#include "model/CommandValues.h"
#include "platform/MessageBox.h"

#include <QStringList>
#include <cstdint>

namespace panelxml {

int ReadIntText(const char* Text, pugi::xml_node Element, const char* ValueName, int Min, int Max) {
    try {
        // Adds the element and value name to the place of the model reader's refusal, then
        // rethrows it, so the load ends.
        return int(ReadXmlIntegerStrictUtf8(Text, Min, Max, ValueName));
    } catch (EConvertError& e) {
        AddXMLValuePlace(e, Element, ValueName);
        throw;
    }
}

void TUnknownElements::Note(const char* Name) {
    // The first time a name is seen, it is appended to mOrder; repeats only raise its count.
    int& count = mCounts[QByteArray(Name)];
    if (count++ == 0) mOrder.append(QByteArray(Name));
}

void TUnknownElements::Clear() {
    mOrder.clear();
    mCounts.clear();
}

// With 25 names, 20 lines are shown, followed by "and 5 names more". A name over 64 bytes is shown
// as its first 60 bytes plus "...".
QString TUnknownElements::Describe() const {
    // A box has room for a few dozen lines.
    constexpr qsizetype MaxNames = 20;
    QStringList lines;
    for (qsizetype i = 0; i < mOrder.size() && i < MaxNames; ++i) {
        const QByteArray& name = mOrder[i];
        // A name can be as long as the file: a long one is cut.
        const QString shown = name.size() > 64 ? QString::fromUtf8(name.left(60)) + QStringLiteral("...")
                                               : QString::fromUtf8(name);
        QString line = QStringLiteral("<%1>").arg(shown);
        if (const int count = mCounts.value(name); count > 1)
            line += QStringLiteral(" (%1 times)").arg(count);
        lines << line;
    }
    if (mOrder.size() > MaxNames) lines << QStringLiteral("and %1 names more").arg(mOrder.size() - MaxNames);
    return lines.join(QStringLiteral("\r\n"));
}

void ShowUnknownElementsWarning(const QString& FileName, const TUnknownElements& Elements) {
    // An empty tally shows no box.
    if (Elements.IsEmpty()) return;
    platform::ShowMessageBox(
        QStringLiteral("%1 holds elements this version does not know (the file may come from a "
                       "newer version); they were not loaded, and the next save drops "
                       "them:\r\n\r\n%2")
            .arg(FileName, Elements.Describe()),
        QStringLiteral("Unknown elements"), platform::MsgIcon::Warning, platform::MB_OK);
}

} // namespace panelxml
