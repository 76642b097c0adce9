// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ciplineedit.h"

#include "common/dialogs.h"
#include "common/settingsstore.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QValidator>

namespace {

const char kIndexProperty[] = "index";

// Class A to C addresses only in the first field; any byte value in the others.
int fieldMaximum(int index)
{
    return index == 1 ? 223 : 255;
}

// Digits and dots of an address, or of the first parts of one, as pasted.
bool isDottedAddress(const QString &text)
{
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{0,3}){1,3}$"));
    return dotted.match(text).hasMatch();
}

// One to three digits, as typed; or a dotted address pasted whole, which the editor then spreads
// over its fields.
class FieldValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{0,3}$"));
        input = input.trimmed();
        return digits.match(input).hasMatch() || isDottedAddress(input) ? Acceptable : Invalid;
    }
};

} // namespace

CIPLineEdit::CIPLineEdit(QWidget *parent)
    : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    QLineEdit **fields[] = {&m_pLED_IP1, &m_pLED_IP2, &m_pLED_IP3, &m_pLED_IP4};
    QLabel **dots[] = {&m_LbDot1, &m_LbDot2, &m_LbDot3};
    for (int i = 0; i < 4; ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("m_pLED_IP%1").arg(i + 1));
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignHCenter);
        edit->setValidator(new FieldValidator(edit));
        edit->setProperty(kIndexProperty, i + 1);
        edit->installEventFilter(this);
        edit->setText(QStringLiteral("1"));
        *fields[i] = edit;
        layout->addWidget(edit);
        if (i < 3) {
            auto *dot = new QLabel(QStringLiteral("."), this);
            dot->setObjectName(QStringLiteral("m_LbDot%1").arg(i + 1));
            dot->setAlignment(Qt::AlignCenter);
            dot->setMargin(0);
            dot->setScaledContents(true);
            *dots[i] = dot;
            layout->addWidget(dot);
        }
    }
    // Connected after the initial texts so that building the editor moves no focus.
    connect(m_pLED_IP1, &QLineEdit::textChanged, this, &CIPLineEdit::slotLED1EditChange);
    connect(m_pLED_IP2, &QLineEdit::textChanged, this, &CIPLineEdit::slotLED2EditChange);
    connect(m_pLED_IP3, &QLineEdit::textChanged, this, &CIPLineEdit::slotLED3EditChange);
    connect(m_pLED_IP4, &QLineEdit::textChanged, this, &CIPLineEdit::slotLED4EditChange);

    m_pLED_IP1->setFocus();
    m_pCurrentLED = m_pLED_IP1;
}

CIPLineEdit::~CIPLineEdit()
{
    // The fields filter through this editor: stop that before the QFrame part goes.
    for (int i = 1; i <= 4; ++i)
        field(i)->removeEventFilter(this);
}

QLineEdit *CIPLineEdit::field(int index) const
{
    switch (index) {
    case 1:
        return m_pLED_IP1;
    case 2:
        return m_pLED_IP2;
    case 3:
        return m_pLED_IP3;
    default:
        return m_pLED_IP4;
    }
}

QString CIPLineEdit::text() const
{
    QStringList parts;
    for (int i = 1; i <= 4; ++i)
        parts << QString::number(field(i)->text().toInt());
    return parts.join(QLatin1Char('.'));
}

void CIPLineEdit::setText(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    for (int i = 1; i <= 4; ++i) {
        if (i <= parts.size())
            field(i)->setText(parts.at(i - 1));
        else
            field(i)->clear();
    }
    m_dotPending = false;
}

void CIPLineEdit::remember(const SettingsGroup &settings, const QString &key)
{
    settings.add(
        key, this, [this] { return text(); },
        [this](const QString &address) {
            const QStringList parts = address.split(QLatin1Char('.'));
            bool valid = parts.size() == 4;
            for (int i = 0; valid && i < 4; ++i) {
                const int n = parts.at(i).toInt(&valid);
                valid = valid && parts.at(i).size() <= 3 && n >= 0 && n <= fieldMaximum(i + 1);
            }
            if (!valid)
                return QStringLiteral("\"%1\" is not an address the editor takes").arg(address);
            setText(address);
            return QString();
        });
}

void CIPLineEdit::setEditEnabled(bool enabled)
{
    for (int i = 1; i <= 4; ++i)
        field(i)->setEnabled(enabled);
    m_LbDot1->setEnabled(enabled);
    m_LbDot2->setEnabled(enabled);
    m_LbDot3->setEnabled(enabled);
}

void CIPLineEdit::slotLED1EditChange(const QString &text)
{
    fieldChanged(1, text);
}

void CIPLineEdit::slotLED2EditChange(const QString &text)
{
    fieldChanged(2, text);
}

void CIPLineEdit::slotLED3EditChange(const QString &text)
{
    fieldChanged(3, text);
}

void CIPLineEdit::slotLED4EditChange(const QString &text)
{
    fieldChanged(4, text);
}

void CIPLineEdit::advanceFrom(int index)
{
    QLineEdit *next = field(index + 1);
    next->setFocus();
    next->selectAll();
    m_pCurrentLED = next;
}

void CIPLineEdit::fieldChanged(int index, const QString &text)
{
    if (text.contains(QLatin1Char('.'))) {
        spreadFrom(index, text);
        return;
    }
    // A full field moves on by itself; the last one has nowhere to go. The dot a user types after
    // those three digits must not move on once more.
    if (index < 4 && text.size() == 3) {
        advanceFrom(index);
        m_dotPending = true;
    }
    checkFieldRange(index, text);
}

void CIPLineEdit::spreadFrom(int index, const QString &text)
{
    // A whole address goes over all four fields wherever it was pasted; a part of one fills the
    // fields from the one it was pasted into.
    const QStringList parts = text.split(QLatin1Char('.'));
    const int first = parts.size() == 4 ? 1 : index;
    QSignalBlocker quiet(field(index));
    field(index)->clear();
    quiet.unblock();
    for (int i = 0; i < parts.size() && first + i <= 4; ++i) {
        QLineEdit *to = field(first + i);
        QSignalBlocker hold(to);
        to->setText(parts.at(i));
        hold.unblock();
        checkFieldRange(first + i, parts.at(i));
    }
    const int last = qMin(4, first + int(parts.size()) - 1);
    field(last)->setFocus();
    field(last)->end(false);
    m_pCurrentLED = field(last);
    m_dotPending = false;
}

void CIPLineEdit::checkFieldRange(int index, const QString &text)
{
    const int maximum = fieldMaximum(index);
    if (text.toInt() <= maximum)
        return;
    Dialogs::information(this, tr("提示"),
                         text + tr("不是有效项，请指定 1-") + QString::number(maximum) + tr("之间的值."));
    field(index)->setText(QString::number(maximum));
}

void CIPLineEdit::moveToNextField()
{
    // The dot after three digits that already moved on is the end of that field, not of this one.
    if (m_dotPending) {
        m_dotPending = false;
        return;
    }
    if (!m_pCurrentLED || m_pCurrentLED->text().isEmpty())
        return;
    const int index = m_pCurrentLED->property(kIndexProperty).toInt();
    if (index >= 1 && index <= 3)
        advanceFrom(index);
}

bool CIPLineEdit::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit || edit->parent() != this)
        return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Period || key == Qt::Key_Tab) {
            // Whichever field the user types in is the one a dot ends.
            m_pCurrentLED = edit;
            moveToNextField();
            return true;
        }
        m_dotPending = false;
        // Pasted over whatever the field holds: the address replaces the editor's.
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
            const QString pasted = QGuiApplication::clipboard()->text().trimmed();
            if (isDottedAddress(pasted)) {
                spreadFrom(edit->property(kIndexProperty).toInt(), pasted);
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
        if (edit != m_pCurrentLED)
            m_dotPending = false;
        m_pCurrentLED = edit;
    }
    return QFrame::eventFilter(watched, event);
}
