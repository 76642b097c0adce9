// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class SettingsGroup;

// An IPv4 address typed as four number fields with dots between them. It takes an address typed
// the usual way, digits and dots from the first field on, or pasted whole into any field.
class CIPLineEdit : public QFrame
{
    Q_OBJECT
public:
    explicit CIPLineEdit(QWidget *parent = nullptr);
    ~CIPLineEdit() override;

    // The four fields joined by "."; an empty field counts as 0.
    QString text() const;
    // Part i of the dotted text goes to field i; fields without a part are emptied.
    void setText(const QString &address);
    void setEditEnabled(bool enabled);
    // Keeps the address between runs under the key; a saved text that is no address the editor
    // takes leaves the address as it is.
    void remember(const SettingsGroup &settings, const QString &key);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void slotLED1EditChange(const QString &text);
    void slotLED2EditChange(const QString &text);
    void slotLED3EditChange(const QString &text);
    void slotLED4EditChange(const QString &text);

private:
    QLineEdit *field(int index) const;
    void advanceFrom(int index);
    void fieldChanged(int index, const QString &text);
    void checkFieldRange(int index, const QString &text);
    void moveToNextField();
    void spreadFrom(int index, const QString &text);

    QLineEdit *m_pLED_IP1;
    QLineEdit *m_pLED_IP2;
    QLineEdit *m_pLED_IP3;
    QLineEdit *m_pLED_IP4;
    QLabel *m_LbDot1;
    QLabel *m_LbDot2;
    QLabel *m_LbDot3;
    QLineEdit *m_pCurrentLED;
    // Three digits just moved the focus on by themselves: a dot typed now belongs to them.
    bool m_dotPending = false;
};
