// SPDX-License-Identifier: GPL-3.0-or-later
// The receive areas' find bar and their "scrolled up stays up" view, on bare areas and in the real
// tabs (the serial assistant over a pty board).
#include "common/findbar.h"
#include "common/receiveview.h"
#include "serial/portlists.h"
#include "serial/serialportgroup.h"
#include "serialtabfixture.h"
#include "tools/gps/gpstab.h"
#include "tools/gsm/gsmtab.h"
#include "tools/net/tcpclienttab.h"
#include "tools/net/tcpservertab.h"
#include "tools/net/udptab.h"
#include "tools/uart/uarttab.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// The find bar under an area, found by name among the children of the area's box.
struct Bar
{
    QWidget *box = nullptr;
    QLineEdit *edit = nullptr;
    QPushButton *next = nullptr;
    QPushButton *previous = nullptr;
    QCheckBox *matchCase = nullptr;
    QCheckBox *regex = nullptr;
    QLabel *count = nullptr;

    explicit Bar(QWidget *area)
        : box(area->parentWidget())
        , edit(box->findChild<QLineEdit *>(QStringLiteral("findBar_edit")))
        , next(box->findChild<QPushButton *>(QStringLiteral("findBar_next")))
        , previous(box->findChild<QPushButton *>(QStringLiteral("findBar_previous")))
        , matchCase(box->findChild<QCheckBox *>(QStringLiteral("findBar_case")))
        , regex(box->findChild<QCheckBox *>(QStringLiteral("findBar_regex")))
        , count(box->findChild<QLabel *>(QStringLiteral("findBar_count")))
    {
    }
    bool complete() const { return edit && next && previous && matchCase && regex && count; }
    bool isOpen() const { return !edit->parentWidget()->isHidden(); }
};

QList<QTextEdit::ExtraSelection> extraSelectionsOf(QWidget *area)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(area))
        return plain->extraSelections();
    return static_cast<QTextEdit *>(area)->extraSelections();
}

QTextCursor textCursorOf(QWidget *area)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(area))
        return plain->textCursor();
    return static_cast<QTextEdit *>(area)->textCursor();
}

void setTextCursorOf(QWidget *area, const QTextCursor &c)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(area))
        plain->setTextCursor(c);
    else
        static_cast<QTextEdit *>(area)->setTextCursor(c);
}

QTextCursor cursorAt(QWidget *area, const QPoint &p)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(area))
        return plain->cursorForPosition(p);
    return static_cast<QTextEdit *>(area)->cursorForPosition(p);
}

QScrollBar *vbar(QWidget *area)
{
    return static_cast<QAbstractScrollArea *>(area)->verticalScrollBar();
}

// The text of the line at the top of the view.
QString topLine(QWidget *area)
{
    return cursorAt(area, QPoint(0, 0)).block().text();
}

// Fixed-width numbered lines, first to last - 1.
QStringList numbered(const QString &word, int first, int last)
{
    QStringList out;
    for (int i = first; i < last; ++i)
        out << QStringLiteral("%1 %2 ........").arg(word).arg(i, 3, 10, QLatin1Char('0'));
    return out;
}

enum class AreaKind { PlainStream, RichStream, RichParagraphs };
enum class Tool { Uart, Gsm, Gps, TcpServer, TcpClient, Udp };

// A bare area in a window of its own, with its ReceiveView.
struct Host
{
    QWidget window;
    QWidget *area = nullptr;
    ReceiveView *view = nullptr;
    AreaKind kind;

    Host(AreaKind k, int maxChars, bool readOnly)
        : kind(k)
    {
        auto *column = new QVBoxLayout(&window);
        if (kind == AreaKind::PlainStream) {
            auto *plain = new QPlainTextEdit;
            plain->setReadOnly(readOnly);
            column->addWidget(plain);
            view = new ReceiveView(plain, maxChars, 100000);
            area = plain;
        } else {
            auto *rich = new QTextEdit;
            rich->setReadOnly(readOnly);
            column->addWidget(rich);
            view = new ReceiveView(rich, maxChars, 100000,
                                   kind == AreaKind::RichStream ? ReceiveView::Kind::Stream
                                                                : ReceiveView::Kind::Paragraphs);
            area = rich;
        }
        window.resize(420, 260);
        window.show();
    }

    void add(const QStringList &lines)
    {
        if (kind == AreaKind::RichParagraphs) {
            QStringList paragraphs;
            for (const QString &line : lines)
                paragraphs << plainParagraph(line);
            view->appendParagraphs(paragraphs);
        } else {
            view->appendText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        }
        view->flush();
    }
};

} // namespace

Q_DECLARE_METATYPE(AreaKind)
Q_DECLARE_METATYPE(Tool)

class TestReceiveView : public QObject, protected SerialTabFixture<UartTab>
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void findInTheSerialAssistant();
    void badExpression();
    void currentMatchFollowsItsText();
    void manyMatchesHighlightedInView();
    void barUnderEveryArea_data();
    void barUnderEveryArea();
    void barWithoutLayout();
    void scrolledUpStaysUp_data();
    void scrolledUpStaysUp();
    void scrolledUpInTheSerialAssistant();

private:
    void openPort();
    // Writes from the board and waits until the area shows the last of it.
    void boardSends(const QByteArray &bytes);
    QPlainTextEdit *uartArea() { return child<QPlainTextEdit>(QStringLiteral("uart_recvEdit")); }
};

void TestReceiveView::initTestCase()
{
    QVERIFY(listBoard(QStringLiteral("board")));
}

void TestReceiveView::cleanup()
{
    tearDownTab();
}

void TestReceiveView::openPort()
{
    QVERIFY(setUpTab());
    m_tab->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_tab));
    auto *box = child<QComboBox>(QStringLiteral("uart_portBox"));
    box->setCurrentIndex(box->findText(m_boardPath));
    child<QPushButton>(QStringLiteral("uart_OpenCloseButton"))->click();
    QVERIFY(m_tab->portGroup()->isOpen());
}

void TestReceiveView::boardSends(const QByteArray &bytes)
{
    const quint64 before = m_tab->receivedCount();
    QVERIFY(m_board->write(bytes));
    QTRY_COMPARE(m_tab->receivedCount(), before + quint64(bytes.size()));
    uartArea()->findChild<ReceiveView *>()->flush();
}

// Ctrl+F, typing, the count, stepping with keys and buttons both ways round, and matches that
// arrive while the bar is open: the view stays on the current match while the count grows.
void TestReceiveView::findInTheSerialAssistant()
{
    openPort();
    QPlainTextEdit *area = uartArea();
    Bar bar(area);
    QVERIFY(bar.complete());
    QVERIFY(!bar.isOpen());
    const int closedHeight = area->height();

    // The view follows the end: the three matches are in view at its bottom.
    const QString filler =
        numbered(QStringLiteral("line"), 0, 80).join(QLatin1Char('\n')) + QLatin1Char('\n');
    boardSends(filler.toLatin1() + "alpha one\nALPHA two\nthe alphabet\nend\n");
    QVERIFY(vbar(area)->maximum() > 0);
    QCOMPARE(vbar(area)->value(), vbar(area)->maximum());
    const int first = filler.size();
    const int at[3] = {first, first + 10, first + 24};

    area->setFocus();
    QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar.isOpen());
    QTRY_VERIFY(bar.edit->hasFocus());
    QTRY_VERIFY(area->height() < closedHeight); // the bar takes room below the area while open
    QTest::keyClicks(bar.edit, QStringLiteral("alpha"));
    QCOMPARE(bar.count->text(), QStringLiteral("1/3"));
    QCOMPARE(area->textCursor().selectionStart(), at[0]);
    QCOMPARE(area->textCursor().selectedText(), QStringLiteral("alpha"));
    QCOMPARE(extraSelectionsOf(area).size(), 3);

    struct Step
    {
        QWidget *target;
        int key;
        Qt::KeyboardModifiers mods;
        int index;
    };
    const Step steps[] = {
        {bar.edit, Qt::Key_F3, Qt::NoModifier, 1},
        {bar.edit, Qt::Key_Return, Qt::NoModifier, 2},
        {area, Qt::Key_F3, Qt::NoModifier, 0},
        {area, Qt::Key_F3, Qt::ShiftModifier, 2},
        {bar.edit, Qt::Key_Return, Qt::ShiftModifier, 1},
        {bar.edit, Qt::Key_Enter, Qt::KeypadModifier, 2},
        {bar.edit, Qt::Key_F3, Qt::ShiftModifier, 1},
    };
    for (const Step &s : steps) {
        QTest::keyClick(s.target, Qt::Key(s.key), s.mods);
        QCOMPARE(bar.count->text(), QStringLiteral("%1/3").arg(s.index + 1));
        QCOMPARE(area->textCursor().selectionStart(), at[s.index]);
    }
    bar.next->click();
    QCOMPARE(area->textCursor().selectionStart(), at[2]);
    bar.previous->click();
    QCOMPARE(bar.count->text(), QStringLiteral("2/3"));
    QCOMPARE(area->textCursor().selectedText(), QStringLiteral("ALPHA"));

    // Ctrl+F again in the bar selects what it holds.
    QTest::keyClick(bar.edit, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(bar.edit->selectedText(), QStringLiteral("alpha"));

    // Case: the current match is gone, the next one takes its place.
    bar.matchCase->click();
    QCOMPARE(bar.count->text(), QStringLiteral("2/2"));
    QCOMPARE(area->textCursor().selectionStart(), at[2]);
    bar.matchCase->click();
    QTest::keyClick(bar.edit, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(area->textCursor().selectedText(), QStringLiteral("ALPHA"));

    // More matches arrive, far more than the view shows: the view stays where it was, on the
    // current match, and the count grows.
    const int value = vbar(area)->value();
    QString more;
    for (int i = 0; i < 200; ++i)
        more +=
            i % 20 == 0 ? QStringLiteral("alpha again %1\n").arg(i) : QStringLiteral("filler %1\n").arg(i);
    boardSends(more.toLatin1());
    QTRY_COMPARE(bar.count->text(), QStringLiteral("2/13"));
    QCOMPARE(vbar(area)->value(), value);
    QVERIFY(vbar(area)->value() < vbar(area)->maximum());
    QCOMPARE(area->textCursor().selectionStart(), at[1]);
    QCOMPARE(area->textCursor().selectedText(), QStringLiteral("ALPHA"));
    QCOMPARE(extraSelectionsOf(area).size(), 13);
    QTest::keyClick(bar.edit, Qt::Key_F3);
    QTest::keyClick(bar.edit, Qt::Key_F3);
    QCOMPARE(bar.count->text(), QStringLiteral("4/13"));
    QCOMPARE(area->textCursor().selectedText(), QStringLiteral("alpha"));
    QVERIFY(area->textCursor().block().text().startsWith(QStringLiteral("alpha again 0")));

    // Esc closes the bar, gives the focus back and lets the view follow the end again.
    QTest::keyClick(bar.edit, Qt::Key_Escape);
    QVERIFY(!bar.isOpen());
    QTRY_VERIFY(area->hasFocus());
    QTRY_COMPARE(area->height(), closedHeight);
    QVERIFY(extraSelectionsOf(area).isEmpty());
    QTRY_COMPARE(vbar(area)->value(), vbar(area)->maximum());
    boardSends("after the search\n");
    QCOMPARE(vbar(area)->value(), vbar(area)->maximum());
}

// A bad expression colours the edit, says why in its tooltip and finds nothing; the marks of
// others stay.
void TestReceiveView::badExpression()
{
    Host host(AreaKind::PlainStream, 100000, true);
    auto *area = static_cast<QPlainTextEdit *>(host.area);
    host.add({QStringLiteral("temp=21 (ok)"), QStringLiteral("temp=22 (ok)")});
    QTextEdit::ExtraSelection other;
    other.cursor = QTextCursor(area->document());
    other.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    other.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    area->setExtraSelections({other});

    Bar bar(area);
    QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier);
    bar.regex->click();
    const QColor normal = bar.edit->palette().color(QPalette::Base);
    const QString normalTip = bar.edit->toolTip();
    QTest::keyClicks(bar.edit, QStringLiteral("temp=\\d+"));
    QCOMPARE(bar.count->text(), QStringLiteral("1/2"));
    QCOMPARE(extraSelectionsOf(area).size(), 3);

    QTest::keyClicks(bar.edit, QStringLiteral(" ("));
    const QRegularExpression bad(bar.edit->text());
    QVERIFY(!bad.isValid());
    const QColor shown = bar.edit->palette().color(QPalette::Base);
    QVERIFY(shown != normal);
    QVERIFY(shown.red() > shown.green() + 20 && shown.red() > shown.blue() + 20);
    QVERIFY2(bar.edit->toolTip().contains(bad.errorString()), qPrintable(bar.edit->toolTip()));
    QVERIFY(bar.edit->toolTip().contains(QString::number(bad.patternErrorOffset() + 1)));
    QCOMPARE(bar.count->text(), QStringLiteral("0/0"));
    QCOMPARE(extraSelectionsOf(area).size(), 1); // only the other mark
    QCOMPARE(extraSelectionsOf(area).first().format.underlineStyle(), QTextCharFormat::WaveUnderline);
    QTest::keyClick(bar.edit, Qt::Key_F3);
    QCOMPARE(bar.count->text(), QStringLiteral("0/0"));

    // Literally, the same text is found; then a good expression again.
    bar.regex->click();
    QCOMPARE(bar.count->text(), QStringLiteral("0/0"));
    QCOMPARE(bar.edit->palette().color(QPalette::Base), normal);
    QCOMPARE(bar.edit->toolTip(), normalTip);
    bar.edit->setText(QStringLiteral("(ok)"));
    QCOMPARE(bar.count->text(), QStringLiteral("1/2"));
    bar.regex->click();
    QCOMPARE(bar.count->text(), QStringLiteral("1/2")); // "(ok)" as an expression finds "ok"
    QCOMPARE(area->textCursor().selectedText(), QStringLiteral("ok"));

    QTest::keyClick(area, Qt::Key_Escape);
    QCOMPARE(extraSelectionsOf(area).size(), 1);
}

// The front of the area is cut while the bar is open: the current match stays on its text, or
// moves to the next match when its text is cut away.
void TestReceiveView::currentMatchFollowsItsText()
{
    // 19 characters a line: a 2000-character area cuts 500 or more at a time.
    Host host(AreaKind::PlainStream, 2000, true);
    auto *area = static_cast<QPlainTextEdit *>(host.area);
    host.add(numbered(QStringLiteral("alpha"), 0, 100));
    Bar bar(area);
    QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier);
    bar.regex->click();
    QTest::keyClicks(bar.edit, QStringLiteral("alpha 0\\d5"));
    const QRegularExpression pattern(bar.edit->text());
    // The matches the area holds, read from its text.
    const auto shown = [area, &pattern] {
        QStringList found;
        QRegularExpressionMatchIterator it = pattern.globalMatch(area->toPlainText());
        while (it.hasNext())
            found << it.next().captured();
        return found;
    };
    const auto countOf = [&shown](const QString &current) {
        return QStringLiteral("%1/%2").arg(shown().indexOf(current) + 1).arg(shown().size());
    };
    QCOMPARE(shown().size(), 10);
    while (area->textCursor().selectedText() != QStringLiteral("alpha 075"))
        QTest::keyClick(bar.edit, Qt::Key_F3);
    QCOMPARE(bar.count->text(), QStringLiteral("8/10"));

    // Lines 000 to 050 go: matches before the current one are cut, some stay.
    host.add(numbered(QStringLiteral("beta"), 100, 160));
    QVERIFY(!area->toPlainText().contains(QStringLiteral("alpha 045")));
    QVERIFY(shown().indexOf(QStringLiteral("alpha 075")) > 0);
    QTRY_COMPARE(bar.count->text(), countOf(QStringLiteral("alpha 075")));
    QCOMPARE(area->textCursor().selectedText(), QStringLiteral("alpha 075"));
    QTest::keyClick(bar.edit, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(area->textCursor().selectedText(), QStringLiteral("alpha 065"));
    QTest::keyClick(bar.edit, Qt::Key_F3);

    // Now past line 075: the next match takes its place.
    host.add(numbered(QStringLiteral("beta"), 160, 190));
    QVERIFY(!area->toPlainText().contains(QStringLiteral("alpha 075")));
    QVERIFY(!shown().isEmpty());
    QTRY_COMPARE(bar.count->text(), countOf(shown().first()));
    QCOMPARE(area->textCursor().selectedText(), shown().first());
    QCOMPARE(area->textCursor().selectionStart(), pattern.match(area->toPlainText()).capturedStart());

    // Everything cut: no match is left, and the view follows the end again.
    host.add(numbered(QStringLiteral("beta"), 200, 400));
    QTRY_COMPARE(bar.count->text(), QStringLiteral("0/0"));
    QVERIFY(!host.view->findBar()->holdsView());
    host.add(numbered(QStringLiteral("beta"), 400, 420));
    QTRY_COMPARE(vbar(area)->value(), vbar(area)->maximum());
}

// Hundreds of matches: those in view are highlighted, and the current one; scrolling brings the
// highlights along. The count counts them all.
void TestReceiveView::manyMatchesHighlightedInView()
{
    Host host(AreaKind::PlainStream, 100000, true);
    auto *area = static_cast<QPlainTextEdit *>(host.area);
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    host.add(numbered(QStringLiteral("alpha"), 0, 400));
    Bar bar(area);
    QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(bar.edit, QStringLiteral("alpha"));
    QCOMPARE(bar.count->text().section(QLatin1Char('/'), 1), QStringLiteral("400"));

    // The lines in view, each with its one match, are exactly the ones highlighted.
    const auto check = [area] {
        const QRect view = area->viewport()->rect();
        const int first = area->cursorForPosition(view.topLeft()).blockNumber();
        const int last = area->cursorForPosition(view.bottomRight()).blockNumber();
        QSet<int> lines;
        for (const QTextEdit::ExtraSelection &s : area->extraSelections())
            lines << s.cursor.blockNumber();
        QSet<int> shown;
        for (int i = first; i <= last && i < 400; ++i)
            shown << i;
        lines.remove(area->textCursor().blockNumber()); // the current match, in view or not
        shown.remove(area->textCursor().blockNumber());
        return lines == shown && shown.size() > 3 && shown.size() < 100;
    };
    QVERIFY(check());
    vbar(area)->setValue(0);
    QVERIFY(check());
    QVERIFY(area->extraSelections().size() < 100);
    QTest::keyClick(bar.edit, Qt::Key_F3);
    QVERIFY(check());
}

void TestReceiveView::barUnderEveryArea_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("name");
    QTest::newRow("serial assistant") << Tool::Uart << "uart_recvEdit";
    QTest::newRow("GSM received") << Tool::Gsm << "gsm_recvEdit";
    QTest::newRow("GSM sent") << Tool::Gsm << "gsm_txEdit";
    QTest::newRow("GPS") << Tool::Gps << "recvEdit_gps";
    QTest::newRow("TCP server") << Tool::TcpServer << "txtDataServer";
    QTest::newRow("TCP client") << Tool::TcpClient << "txtDataClient";
    QTest::newRow("UDP") << Tool::Udp << "txtDataUdp";
}

// Each area of each tab has its own bar below it, in the place the area had in its form, and the
// bar searches what the area shows.
void TestReceiveView::barUnderEveryArea()
{
    QFETCH(Tool, tool);
    QFETCH(QString, name);

    PortLists lists;
    std::unique_ptr<QWidget> tab;
    switch (tool) {
    case Tool::Uart:
        tab = std::make_unique<UartTab>(&lists);
        break;
    case Tool::Gsm:
        tab = std::make_unique<GsmTab>(&lists);
        break;
    case Tool::Gps:
        tab = std::make_unique<GpsTab>(&lists); // not shown: the map's engine stays unloaded
        break;
    case Tool::TcpServer:
        tab = std::make_unique<TcpServerTab>();
        break;
    case Tool::TcpClient:
        tab = std::make_unique<TcpClientTab>();
        break;
    case Tool::Udp:
        tab = std::make_unique<UdpTab>();
        break;
    }
    if (tool != Tool::Gps)
        tab->show();
    auto *area = tab->findChild<QAbstractScrollArea *>(name);
    QVERIFY(area);
    Bar bar(area);
    QVERIFY(bar.complete());
    QCOMPARE(bar.box->findChildren<QLineEdit *>(QStringLiteral("findBar_edit")).size(), 1);
    QCOMPARE(bar.box->layout()->indexOf(area), 0);
    QCOMPARE(bar.box->layout()->indexOf(bar.edit->parentWidget()), 1);
    QVERIFY(bar.box->parentWidget()->layout()->indexOf(bar.box) >= 0);
    QCOMPARE(area->findChild<ReceiveView *>()->findBar(), bar.edit->parentWidget());
    QVERIFY(!bar.isOpen());

    QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar.isOpen());
    QTest::keyClicks(bar.edit, QStringLiteral("needle"));
    QCOMPARE(bar.count->text(), QStringLiteral("0/0"));
    QTextCursor(area->findChild<ReceiveView *>()->document())
        .insertText(QStringLiteral("a needle, a Needle\n"));
    QTRY_COMPARE(bar.count->text(), QStringLiteral("1/2"));
    QCOMPARE(textCursorOf(area).selectedText(), QStringLiteral("needle"));
    QTest::keyClick(area, Qt::Key_Escape);
    QVERIFY(!bar.isOpen());
}

// A form that places its area by geometry: the box takes the area's geometry. An area with no parent
// at all: the bar lies over its bottom edge.
void TestReceiveView::barWithoutLayout()
{
    QWidget form;
    auto *area = new QPlainTextEdit(&form);
    area->setGeometry(10, 20, 300, 200);
    new ReceiveView(area, 10000, 1000);
    form.resize(400, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Bar bar(area);
    QVERIFY(bar.complete());
    QCOMPARE(bar.box->parentWidget(), &form);
    QCOMPARE(bar.box->geometry(), QRect(10, 20, 300, 200));
    QTRY_COMPARE(area->geometry(), QRect(0, 0, 300, 200));
    QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(area->height() < 200);
    QCOMPARE(bar.edit->parentWidget()->geometry().bottom(), 199);

    QPlainTextEdit lone;
    auto *view = new ReceiveView(&lone, 10000, 1000);
    lone.resize(300, 200);
    lone.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lone));
    view->appendText(QStringLiteral("one two one"));
    view->flush();
    auto *findBar = lone.findChild<FindBar *>();
    QVERIFY(findBar);
    QVERIFY(!findBar->isVisible());
    QTest::keyClick(&lone, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(findBar->isVisible());
    QCOMPARE(findBar->geometry().bottom(), lone.height() - 1);
    QCOMPARE(findBar->width(), lone.width());
    QTest::keyClicks(findBar->findChild<QLineEdit *>(QStringLiteral("findBar_edit")), QStringLiteral("one"));
    QCOMPARE(findBar->findChild<QLabel *>(QStringLiteral("findBar_count"))->text(), QStringLiteral("1/2"));
    lone.resize(360, 240);
    QTRY_COMPARE(findBar->geometry().bottom(), 239);
    QCOMPARE(findBar->width(), 360);
}

void TestReceiveView::scrolledUpStaysUp_data()
{
    QTest::addColumn<AreaKind>("kind");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("cut");
    QTest::newRow("plain stream") << AreaKind::PlainStream << true << false;
    QTest::newRow("plain stream, oldest cut") << AreaKind::PlainStream << true << true;
    QTest::newRow("rich stream, editable") << AreaKind::RichStream << false << false;
    QTest::newRow("rich stream, editable, oldest cut") << AreaKind::RichStream << false << true;
    QTest::newRow("paragraphs") << AreaKind::RichParagraphs << true << false;
    QTest::newRow("paragraphs, oldest cut") << AreaKind::RichParagraphs << true << true;
}

// Scrolled away from the end, the view keeps showing the same text while more arrives (and while
// the oldest is cut), the selection stays; back at the end, or after End, the view follows again.
void TestReceiveView::scrolledUpStaysUp()
{
    QFETCH(AreaKind, kind);
    QFETCH(bool, readOnly);
    QFETCH(bool, cut);

    // 18 characters a line: 150 lines, then 100 more cut some 40 from the front of a
    // 3000-character area.
    Host host(kind, cut ? 3000 : 100000, readOnly);
    QWidget *area = host.area;
    QScrollBar *bar = vbar(area);
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    host.add(numbered(QStringLiteral("line"), 0, 150));
    QTRY_VERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());

    bar->setValue(bar->maximum() * 3 / 4);
    QVERIFY(!host.view->followsEnd());
    const QString top = topLine(area);
    QTextCursor select = cursorAt(area, QPoint(0, 0));
    select.movePosition(QTextCursor::NextBlock);
    select.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursorOf(area, select);
    const QString selected = select.selectedText();
    const int value = bar->value();

    for (int i = 150; i < 250; i += 10) {
        host.add(numbered(QStringLiteral("line"), i, i + 10));
        QTest::qWait(5);
    }
    QTest::qWait(50); // any layout left for later is done
    QCOMPARE(
        host.area->findChild<ReceiveView *>()->document()->toPlainText().contains(QStringLiteral("line 000")),
        !cut);
    QCOMPARE(topLine(area), top);
    QCOMPARE(textCursorOf(area).selectedText(), selected);
    if (cut)
        QVERIFY(bar->value() < value);
    else
        QCOMPARE(bar->value(), value);
    QVERIFY(bar->value() < bar->maximum());
    QVERIFY(!host.view->followsEnd());

    // Back at the end, the view follows again; the selection still stays.
    bar->setValue(bar->maximum());
    host.add(numbered(QStringLiteral("line"), 250, 260));
    QTRY_COMPARE(bar->value(), bar->maximum());
    QCOMPARE(textCursorOf(area).selectedText(), selected);

    // End (Ctrl+End where the user can type) follows too.
    bar->setValue(bar->maximum() / 2);
    host.add(numbered(QStringLiteral("line"), 260, 270));
    QVERIFY(bar->value() < bar->maximum());
    if (readOnly)
        QTest::keyClick(area, Qt::Key_End);
    else
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(host.view->followsEnd());
    host.add(numbered(QStringLiteral("line"), 270, 280));
    QTRY_COMPARE(bar->value(), bar->maximum());
}

// The serial assistant's area: scrolled up with the mouse wheel while the board keeps sending.
void TestReceiveView::scrolledUpInTheSerialAssistant()
{
    openPort();
    QPlainTextEdit *area = uartArea();
    QScrollBar *bar = vbar(area);
    boardSends(numbered(QStringLiteral("line"), 0, 200).join(QLatin1Char('\n')).toLatin1() + "\n");
    QCOMPARE(bar->value(), bar->maximum());

    QWheelEvent up(QPointF(20, 20), QPointF(area->viewport()->mapToGlobal(QPoint(20, 20))), QPoint(),
                   QPoint(0, 360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &up);
    QVERIFY(bar->value() < bar->maximum());
    const int value = bar->value();
    const QString top = topLine(area);

    boardSends(numbered(QStringLiteral("more"), 0, 100).join(QLatin1Char('\n')).toLatin1() + "\n");
    QCOMPARE(bar->value(), value);
    QCOMPARE(topLine(area), top);
    QVERIFY(bar->value() < bar->maximum());

    QTest::keyClick(area, Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    boardSends("the newest line\n");
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(area->document()->lastBlock().previous().text(), QStringLiteral("the newest line"));
}

QTEST_MAIN(TestReceiveView)
#include "tst_receiveview.moc"
