// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/answerpanel.h"

#include "common/hexinputmarker.h"
#include "common/settingsstore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Column order of the rules table; the reading and writing code indexes cells by these values, and
// kColumns is the column count.
enum Column { kEnabled, kPattern, kReply, kDelay, kOnce, kColumns };

// The delay column is edited as a whole number of milliseconds within the allowed range.
class DelayDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Editing a delay through this spin box keeps it within 0 to kMaxDelayMs, so a typed value can
    // never leave the range that rules() also clamps to.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QSpinBox(parent);
        box->setRange(0, AnswerRule::kMaxDelayMs);
        box->setFrame(false);
        return box;
    }
};

// The item is checkable but not editable, so its check state is the only value it holds.
QTableWidgetItem *checkItem(bool on)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

// A missing item counts as unchecked, so rules() still works on a row that lacks a cell.
bool isChecked(const QTableWidgetItem *item)
{
    return item && item->checkState() == Qt::Checked;
}

QString textOf(const QTableWidgetItem *item)
{
    return item ? item->text() : QString();
}

} // namespace

// The panel depends on m_clock for the reply rate limits, and it parents pending reply timers to
// m_waiting so that they can all be cancelled together.
AnswerPanel::AnswerPanel(const QString &prefix, Look look, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(prefix + QStringLiteral("_answerPanel"));
    m_clock.start();
    m_waiting = new QObject(this);

    m_on = new QCheckBox(tr("自动应答"), this);
    m_on->setObjectName(prefix + QStringLiteral("_answerCheck"));
    m_on->setToolTip(tr("收到与规则相符的数据时自动回复；收到栏写 /…/ 为正则表达式，写 hex: 为16进制字节，"
                        "其余为文本（可用 \\r \\n \\t \\xHH）"));
    m_add = new QPushButton(tr("添加"), this);
    m_add->setObjectName(prefix + QStringLiteral("_answerAddButton"));
    m_remove = new QPushButton(tr("删除"), this);
    m_remove->setObjectName(prefix + QStringLiteral("_answerRemoveButton"));

    m_table = new QTableWidget(0, kColumns, this);
    m_table->setObjectName(prefix + QStringLiteral("_answerTable"));
    m_table->setHorizontalHeaderLabels({tr("启用"), tr("收到"), tr("回复"), tr("延时ms"), tr("仅一次")});
    m_table->setItemDelegateForColumn(kDelay, new DelayDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    QHeaderView *header = m_table->horizontalHeader();
    for (int c : {kEnabled, kDelay, kOnce})
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(kPattern, QHeaderView::Stretch);
    header->setSectionResizeMode(kReply, QHeaderView::Stretch);
    m_table->setMinimumHeight(90);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    if (look == Look::Collapsible) {
        m_opener = new QToolButton(this);
        m_opener->setObjectName(prefix + QStringLiteral("_answerOpener"));
        m_opener->setAutoRaise(true);
        m_opener->setCheckable(true);
        m_opener->setToolTip(tr("显示或隐藏自动应答规则"));
        connect(m_opener, &QToolButton::toggled, this, &AnswerPanel::showOpen);
        // Opened under a message area, it leaves that area most of the room.
        m_table->setMaximumHeight(m_table->fontMetrics().height() * 8);
        top->addWidget(m_opener);
    }
    top->addWidget(m_on);
    top->addStretch(1);
    top->addWidget(m_add);
    top->addWidget(m_remove);
    auto *layout = new QVBoxLayout(this);
    if (look == Look::Collapsible)
        layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    // A Page panel is always open, while a Collapsible one starts closed until its opener is
    // toggled or a saved state turns it on.
    showOpen(look == Look::Page);

    // Drops are reported in batches: the first drop starts this one-second single shot, later
    // drops only add to the count, and reportDropped then emits a single notice.
    m_dropReport = new QTimer(this);
    m_dropReport->setSingleShot(true);
    m_dropReport->setInterval(1000);
    connect(m_dropReport, &QTimer::timeout, this, &AnswerPanel::reportDropped);

    // A new row starts as a default rule with its pattern cell already open for typing.
    connect(m_add, &QPushButton::clicked, this, [this] {
        addRule(AnswerRule());
        m_table->setCurrentCell(m_table->rowCount() - 1, kPattern);
        m_table->editItem(m_table->item(m_table->rowCount() - 1, kPattern));
    });
    // The matcher is rebuilt even when no row was selected.
    connect(m_remove, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        if (row >= 0)
            m_table->removeRow(row);
        rulesEdited();
    });
    // Changes the code makes itself run with m_filling set and are ignored here. Without this
    // guard, the tinting in markProblems would call rulesEdited again from inside rulesEdited.
    connect(m_table, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            rulesEdited();
    });
    connect(m_on, &QCheckBox::toggled, this, &AnswerPanel::switchedOn);
}

AnswerPanel::~AnswerPanel() = default;

// Rules are stored as the JSON text from rulesText. A loaded text is applied only when readRules
// finds no error, and that error goes back to the settings store.
void AnswerPanel::remember(const SettingsGroup &s)
{
    s.add("answer", m_on);
    s.add(
        "answerRules", m_table, [this] { return rulesText(rules()); },
        [this](const QString &text) {
            QVector<AnswerRule> read;
            const QString error = readRules(text, &read);
            if (error.isEmpty())
                setRules(read);
            return error;
        });
    if (m_opener)
        s.add("answerShown", m_opener);
}

bool AnswerPanel::isOn() const
{
    return m_on->isChecked();
}

// A Page panel has no opener, so its add and remove buttons stay visible whether or not the table
// is open.
void AnswerPanel::showOpen(bool open)
{
    if (m_opener) {
        m_opener->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_add->setVisible(open);
        m_remove->setVisible(open);
    }
    m_table->setVisible(open);
}

// ---- the table ----

QVector<AnswerRule> AnswerPanel::rules() const
{
    // Rule i in the result is table row i. The matcher's rule numbers are used directly as rows
    // elsewhere in this file.
    QVector<AnswerRule> out;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        AnswerRule r;
        r.enabled = isChecked(m_table->item(row, kEnabled));
        r.pattern = textOf(m_table->item(row, kPattern));
        r.reply = textOf(m_table->item(row, kReply));
        const QTableWidgetItem *delay = m_table->item(row, kDelay);
        r.delayMs = delay ? qBound(0, delay->data(Qt::EditRole).toInt(), AnswerRule::kMaxDelayMs) : 0;
        r.once = isChecked(m_table->item(row, kOnce));
        out.append(r);
    }
    return out;
}

void AnswerPanel::addRow(const AnswerRule &rule)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, kEnabled, checkItem(rule.enabled));
    m_table->setItem(row, kPattern, new QTableWidgetItem(rule.pattern));
    m_table->setItem(row, kReply, new QTableWidgetItem(rule.reply));
    auto *delay = new QTableWidgetItem;
    delay->setData(Qt::EditRole, qBound(0, rule.delayMs, AnswerRule::kMaxDelayMs));
    m_table->setItem(row, kDelay, delay);
    m_table->setItem(row, kOnce, checkItem(rule.once));
}

void AnswerPanel::setRules(const QVector<AnswerRule> &rules)
{
    // Filling under m_filling stops each new cell from rebuilding the matcher; instead, one
    // rulesEdited runs at the end.
    m_filling = true;
    m_table->setRowCount(0);
    for (const AnswerRule &r : rules)
        addRow(r);
    m_filling = false;
    rulesEdited();
}

void AnswerPanel::addRule(const AnswerRule &rule)
{
    m_filling = true;
    addRow(rule);
    m_filling = false;
    rulesEdited();
}

void AnswerPanel::rulesEdited()
{
    // The matcher returns one problem text per rule for tinting. A refused pattern is announced
    // only once per pattern text, so later edits to other rules do not repeat the notice.
    const QVector<AnswerRule> now = rules();
    markProblems(m_matcher.setRules(now));
    for (int i = 0; i < now.size(); ++i) {
        if (m_matcher.isRefused(i) && !m_refusedTold.contains(now[i].pattern)) {
            m_refusedTold.insert(now[i].pattern);
            emit notice(tr("[自动应答 %1] 正则表达式匹配太慢，规则已停用").arg(i + 1));
        }
    }
}

void AnswerPanel::markProblems(const QStringList &problems)
{
    // Marked like a hex send box that will not send all it holds: tinted, with the reason as tooltip.
    const QBrush tint = HexInputMarker::unsentFormat().background();
    const auto mark = [&](QTableWidgetItem *item, QString problem) {
        if (!item)
            return;
        // Hex that stops early is explained as the send boxes explain it.
        const QString text = item->text();
        // For reply text whose hex stops early, the tooltip adds the hex preview's explanation.
        // That preview is given the text without its first four characters, the length of a hex:
        // prefix.
        if (AnswerField::reply(text).markFrom >= 0 && !text.startsWith(QLatin1Char('/')))
            problem = (problem.isEmpty() ? QString() : problem + QLatin1Char('\n')) +
                      HexPreview::of(text.mid(4), false).explanation;
        item->setData(Qt::BackgroundRole, problem.isEmpty() ? QVariant() : QVariant(tint));
        item->setToolTip(problem);
    };
    m_filling = true;
    // The loop stops at whichever is shorter, the rows or the problem list.
    for (int row = 0; row < m_table->rowCount() && row < problems.size(); ++row) {
        mark(m_table->item(row, kPattern), problems[row]);
        // The reply cell gets no problem of its own, so only the hex explanation can tint it.
        mark(m_table->item(row, kReply), QString());
    }
    m_filling = false;
}

// ---- running the rules ----

void AnswerPanel::switchedOn(bool on)
{
    // Switching on needs nothing. Switching off deletes m_waiting together with every pending
    // reply timer, makes a fresh parent for later ones, and resets the matcher.
    if (on)
        return;
    // Nothing more leaves once switched off, not even a reply still waiting for its delay.
    delete m_waiting;
    m_waiting = new QObject(this);
    m_matcher.reset();
}

void AnswerPanel::received(const QByteArray &bytes, const QString &source)
{
    // Nothing is fed to the matcher while the panel is off or holds no rules.
    if (!isOn() || m_table->rowCount() == 0)
        return;
    const AnswerMatcher::Outcome outcome = m_matcher.feed(bytes, source);
    // Each rule refused here is recorded in m_refusedTold so that rulesEdited will not announce it
    // a second time.
    for (int rule : outcome.refused) {
        m_refusedTold.insert(textOf(m_table->item(rule, kPattern)));
        emit notice(tr("[自动应答 %1] 正则表达式匹配太慢，规则已停用").arg(rule + 1));
    }
    if (!outcome.refused.isEmpty())
        markProblems(m_matcher.problems());
    // The unlisted count is added to the dropped tally and its delayed report.
    if (outcome.unlisted > 0)
        drop(quint64(outcome.unlisted));
    if (outcome.firings.isEmpty())
        return;
    const QVector<AnswerRule> current = rules();
    for (const AnswerMatcher::Firing &f : outcome.firings) {
        if (current.value(f.rule).once) {
            // A once-rule is spent: it shows unticked, and stays so when the rules are set again.
            m_filling = true;
            // The box is unticked under m_filling, so the matcher is not rebuilt here; a later
            // rules() reads the rule as disabled.
            m_table->item(f.rule, kEnabled)->setCheckState(Qt::Unchecked);
            m_filling = false;
        }
        schedule(f);
    }
}

void AnswerPanel::forget(const QString &source)
{
    m_matcher.forget(source);
}

void AnswerPanel::schedule(const AnswerMatcher::Firing &firing)
{
    // Bounded here too, so that replies waiting for a long delay cannot pile up without end.
    if (!m_scheduled.take(m_clock.elapsed())) {
        drop();
        return;
    }
    // The timer's context is m_waiting, so switchedOn cancels a reply that is still waiting.
    QTimer::singleShot(firing.delayMs, m_waiting, [this, firing] { send(firing); });
}

void AnswerPanel::send(const AnswerMatcher::Firing &firing)
{
    // The reply bytes come from the firing, but the notice reads the row's current texts, which
    // may have been edited during the delay.
    if (!m_sent.take(m_clock.elapsed())) {
        drop();
        return;
    }
    const QTableWidgetItem *pattern = m_table->item(firing.rule, kPattern);
    const QTableWidgetItem *answer = m_table->item(firing.rule, kReply);
    emit notice(
        tr("[自动应答 %1] 收到 %2，回复 %3").arg(firing.rule + 1).arg(textOf(pattern), textOf(answer)));
    emit reply(firing.reply, firing.source);
}

void AnswerPanel::drop(quint64 count)
{
    // m_dropped is cleared by each report, while m_droppedTotal keeps counting.
    m_dropped += count;
    m_droppedTotal += count;
    if (!m_dropReport->isActive())
        m_dropReport->start();
}

void AnswerPanel::reportDropped()
{
    if (m_dropped == 0)
        return;
    emit notice(tr("[自动应答] 每秒最多回复 %1 次：%2 个回复已丢弃").arg(kRepliesPerSecond).arg(m_dropped));
    m_dropped = 0;
}

// ---- settings ----

QString AnswerPanel::rulesText(const QVector<AnswerRule> &rules)
{
    // Each rule becomes a compact JSON object with the keys on, when, reply, delayMs and once.
    QJsonArray array;
    for (const AnswerRule &r : rules)
        array.append(QJsonObject{{QStringLiteral("on"), r.enabled},
                                 {QStringLiteral("when"), r.pattern},
                                 {QStringLiteral("reply"), r.reply},
                                 {QStringLiteral("delayMs"), r.delayMs},
                                 {QStringLiteral("once"), r.once}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString AnswerPanel::readRules(const QString &text, QVector<AnswerRule> *rules)
{
    // The first bad rule rejects the whole list, and *rules is left untouched on any error. Text
    // that is not JSON, or not an array, gives the first message; an empty array is valid and
    // gives no rules.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!doc.isArray())
        return QStringLiteral("not a list of rules");
    QVector<AnswerRule> read;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        if (!v.isObject() || !o.value(QStringLiteral("when")).isString() ||
            !o.value(QStringLiteral("reply")).isString())
            return QStringLiteral("a rule without its texts");
        AnswerRule r;
        // A missing on defaults to true and a missing once to false, but a missing delayMs reads
        // as -1 and is refused. For example, {"when":"OK","reply":"hi"} alone fails as a delay out
        // of range.
        r.enabled = o.value(QStringLiteral("on")).toBool(true);
        r.pattern = o.value(QStringLiteral("when")).toString();
        r.reply = o.value(QStringLiteral("reply")).toString();
        const int delay = o.value(QStringLiteral("delayMs")).toInt(-1);
        if (delay < 0 || delay > AnswerRule::kMaxDelayMs)
            return QStringLiteral("a delay out of range");
        r.delayMs = delay;
        r.once = o.value(QStringLiteral("once")).toBool(false);
        read.append(r);
    }
    *rules = read;
    return QString();
}
