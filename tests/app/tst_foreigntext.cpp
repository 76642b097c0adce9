// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/dialogs.h"
#include "foreigntextprobe.h"
#include "serial/portlists.h"
#include "slowdown.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

namespace {

QLabel *shownToolTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel *>(w);
    return nullptr;
}

} // namespace

// Text from a device, a peer or a file in the places outside a tab's own labels: the real message
// boxes and progress of the dialogs door (which quote file names, ports and peers), and a port's
// description in the port lists' tooltip (a USB device's own product string). Each must show the
// characters it was given, open nothing a picture in it names, and not stall the window.
class TestForeignText : public QObject
{
    Q_OBJECT
private slots:
    void shownAsText_data();
    void shownAsText();

private:
    enum Place { Information, Critical, Question, Progress, PortToolTip };
    // What the place shows of text, read from the widget that shows it; closes a box it finds.
    static void showIn(Place place, const QString &text, QString *shown, Qt::TextFormat *format);
};

void TestForeignText::shownAsText_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<int>("depth");
    // Boxes quote file names and ports: a path holds at most 4096 bytes, about 270 tables; as rich
    // text 16 of them froze the window for 6 s.
    QTest::newRow("information box") << int(Information) << 270;
    QTest::newRow("critical box") << int(Critical) << 270;
    QTest::newRow("question box") << int(Question) << 270;
    QTest::newRow("progress text") << int(Progress) << 270;
    // A USB product string holds at most 126 characters.
    QTest::newRow("port description tooltip") << int(PortToolTip) << 6;
}

void TestForeignText::showIn(Place place, const QString &text, QString *shown, Qt::TextFormat *format)
{
    switch (place) {
    case Information:
    case Critical:
    case Question: {
        // The box is modal: it is read and closed from a timer while it waits.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            *shown = label ? label->text() : QString();
            *format = label ? label->textFormat() : Qt::RichText;
            box->grab(); // laid out and drawn
            box->reject();
        });
        poll.start();
        if (place == Information)
            Dialogs::information(nullptr, QStringLiteral("title"), text);
        else if (place == Critical)
            Dialogs::critical(nullptr, QStringLiteral("title"), text);
        else
            QVERIFY(!Dialogs::question(nullptr, QStringLiteral("title"), text));
        break;
    }
    case Progress: {
        auto progress = Dialogs::progress(nullptr, QStringLiteral("title"), text, 10);
        QProgressDialog *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QProgressDialog *>(w))
                dialog = d;
        QVERIFY(dialog);
        dialog->show();
        dialog->grab();
        const auto labels = dialog->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 1);
        *shown = labels.first()->text();
        *format = labels.first()->textFormat();
        break;
    }
    case PortToolTip: {
        QComboBox box;
        PortLists::fillPortList(&box, {{QStringLiteral("ttyUSB7"), text, QStringLiteral("/dev/ttyUSB7")}});
        // A tooltip's label guesses its format from the text, as QToolTip shows it.
        QToolTip::showText(QPoint(20, 20), box.toolTip());
        QLabel *tip = nullptr;
        QTRY_VERIFY((tip = shownToolTip()));
        tip->grab();
        QTextDocument doc;
        if (Qt::mightBeRichText(tip->text()))
            doc.setHtml(tip->text());
        else
            doc.setPlainText(tip->text());
        *shown = doc.toPlainText();
        *format = tip->textFormat();
        QToolTip::hideText();
        break;
    }
    }
}

void TestForeignText::shownAsText()
{
    QFETCH(int, place);
    QFETCH(int, depth);
    FifoWatch fifo;
    QVERIFY(fifo.isValid());
    const QString text = QStringLiteral("x ") + markupField(fifo.path(), depth) + QStringLiteral(" <b>y</b>");

    StallMeter meter;
    QString shown;
    Qt::TextFormat format = Qt::RichText;
    showIn(Place(place), text, &shown, &format);
    if (QTest::currentTestFailed())
        return;
    const qint64 longest = meter.longestMs();
    qInfo("longest stall %lld ms", longest);
    QCOMPARE(shown, text);
    // A tooltip has no format to set: it shows the text escaped in rich text (read back above).
    if (place != PortToolTip)
        QCOMPARE(format, Qt::PlainText);
    QVERIFY(!fifo.opened());
    QVERIFY2(longest < 1000 * kSlowdown, qPrintable(QString::number(longest)));
}

QTEST_MAIN(TestForeignText)
#include "tst_foreigntext.moc"
