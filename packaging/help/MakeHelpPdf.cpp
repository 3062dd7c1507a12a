// Turns a user's guide written in Markdown into a PDF: Qt's Markdown reader
// lays the guide out, the PDF writer prints it on A4 pages. Pictures named
// in the guide are found beside it. The PDF's metadata carries the guide's
// title and headings, so tools (and tests) can tell which guide it holds.
//
// Usage: make-help-pdf <guide.md> <output.pdf>
#include "platform/FileIO.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

namespace {

QString Escaped(const QString& Text) { return Text.toHtmlEscaped(); }

// A small XMP packet: the title and the headings as subjects.
QByteArray Metadata(const QString& Title, const QStringList& Headings) {
    QString subjects;
    for (const QString& h : Headings) subjects += QStringLiteral("<rdf:li>") + Escaped(h) + QStringLiteral("</rdf:li>");
    const QString xmp =
        QStringLiteral("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                       "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                       "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                       "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>"
                       "<dc:subject><rdf:Bag>%2</rdf:Bag></dc:subject>"
                       "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")
            .arg(Escaped(Title), subjects);
    return xmp.toUtf8();
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-help-pdf <guide.md> <output.pdf>\n");
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make-help-pdf: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(input).absolutePath() + QLatin1Char('/')));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setMarkdown(QString::fromUtf8(file.readAll()));

    QString title;
    QStringList headings;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() == 0) continue;
        headings << b.text();
        if (title.isEmpty()) title = b.text();
    }

    // Printed in memory, then put in place whole: a failed write leaves no
    // cut-off PDF where Help looks.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("make-help-pdf"));
        writer.setDocumentXmpMetadata(Metadata(title, headings));
        document.print(&writer);
    }
    QString error;
    if (pdf.data().isEmpty() || !platform::WriteFileAtomically(output, pdf.data(), error)) {
        std::fprintf(stderr, "make-help-pdf: %s was not written: %s\n", argv[2], qPrintable(error));
        return 1;
    }
    return 0;
}
