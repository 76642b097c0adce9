// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/linecontrols.h"

#include "common/settingsstore.h"
#include "serial/serialportgroup.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>

namespace {

// The second rule applies while a lamp's "lit" property is true; showLamp sets that property and
// repolishes.
const char *const kLampStyle = "QLabel { border: 1px solid #8a8a8a; border-radius: 4px; padding: 1px 6px;"
                               " background: #d4d4d4; color: #6e6e6e; }"
                               "QLabel[lit=\"true\"] { border-color: #1c7a2b; background: #2ecc40;"
                               " color: #000000; }";

// Anything other than Dtr is named RTS. The name is also the kind under which refused reports a
// failure, so DTR and RTS failures are said separately.
QString lineName(OutputLine line)
{
    return line == OutputLine::Dtr ? QStringLiteral("DTR") : QStringLiteral("RTS");
}

} // namespace

// Parented to the group, so it is deleted with it.
LineControls::LineControls(const Widgets &widgets, SerialPortGroup *group)
    : QObject(group)
    , m_w(widgets)
    , m_group(group)
    , m_port(group->port())
    , m_breakTimer(new QTimer(this))
{
    m_outputs[0].line = OutputLine::Dtr;
    m_outputs[0].box = m_w.dtr;
    m_outputs[0].pulseButton = m_w.dtrPulse;
    m_outputs[1].line = OutputLine::Rts;
    m_outputs[1].box = m_w.rts;
    m_outputs[1].pulseButton = m_w.rtsPulse;
    for (Output &out : m_outputs) {
        out.pulseTimer = new QTimer(this);
        out.pulseTimer->setSingleShot(true);
        out.pulseTimer->setTimerType(Qt::PreciseTimer);
        // out refers to an element of m_outputs, a member array, so the reference captured here
        // stays valid as long as the connection.
        connect(out.pulseTimer, &QTimer::timeout, this, [this, &out] { endPulse(out); });
        // Clicks only: the box also moves when the line is read, which must not set it again.
        connect(out.box, &QCheckBox::clicked, this, [this, &out](bool on) { onBoxClicked(out, on); });
        connect(out.pulseButton, &QPushButton::clicked, this, [this, &out] { startPulse(out); });
    }
    m_breakTimer->setSingleShot(true);
    m_breakTimer->setTimerType(Qt::PreciseTimer);
    connect(m_breakTimer, &QTimer::timeout, this, &LineControls::endBreak);
    connect(m_w.breakButton, &QPushButton::clicked, this, &LineControls::startBreak);

    for (QLabel *lamp : {m_w.cts, m_w.dsr, m_w.dcd, m_w.ri}) {
        lamp->setAlignment(Qt::AlignCenter);
        lamp->setStyleSheet(QLatin1String(kLampStyle));
        lamp->setProperty("lit", false);
    }

    connect(m_port, &SerialPort::linesChanged, this, &LineControls::showLines);
    connect(m_port, &SerialPort::linesUnreadable, this, [this](const QString &reason) {
        refused(QStringLiteral("read"), tr("读取控制线状态失败：%1").arg(reason));
    });
    // A remote port's server that does not confirm a change: the line did not follow.
    connect(m_port, &SerialPort::lineNotConfirmed, this, [this](const QString &line) {
        refused(line, tr("设置%1失败：%2").arg(line, tr("远端没有确认这个改变")));
    });
    m_w.status->clear();
    m_w.status->setToolTip(QString());
    m_w.status->hide();
    connect(m_group, &SerialPortGroup::portStateChanged, this, &LineControls::onPortStateChanged);
    m_port->setLinesWatched(true);
    // Applied at once so the widgets match a port that is already open.
    onPortStateChanged(m_group->isOpen());
}

// Only the two lengths are stored; the line states are not.
void LineControls::remember(const SettingsGroup &settings)
{
    settings.add("pulseMs", m_w.pulseMs);
    settings.add("breakMs", m_w.breakMs);
}

void LineControls::showLamp(QLabel *lamp, bool lit)
{
    // An unchanged state returns early, which saves a repolish on every poll that reports the same
    // lines.
    if (lamp->property("lit").toBool() == lit)
        return;
    lamp->setProperty("lit", lit);
    // A style sheet matches on properties only when the widget is polished again.
    lamp->style()->unpolish(lamp);
    lamp->style()->polish(lamp);
    lamp->update();
}

void LineControls::onPortStateChanged(bool open)
{
    // Timers are stopped on both opening and closing, so a pulse or break cut short by a close
    // never runs its end handler. The boxes are re-enabled here for that reason, and stay enabled
    // while closed so that clicks can be recorded as pending.
    for (Output &out : m_outputs) {
        out.pulseTimer->stop();
        out.box->setEnabled(true);
        out.pulseButton->setEnabled(open);
    }
    m_breakTimer->stop();
    m_w.breakButton->setEnabled(open);
    if (open) {
        // Every opening tries afresh (the port may lead to another device now).
        m_said.clear();
        m_status.clear();
        m_w.status->clear();
        m_w.status->setToolTip(QString());
        m_w.status->hide();
    } else {
        for (QLabel *lamp : {m_w.cts, m_w.dsr, m_w.dcd, m_w.ri})
            showLamp(lamp, false);
        return;
    }
    // A pending box is applied with the state it has at opening, however many clicks led there.
    for (Output &out : m_outputs) {
        if (out.pending)
            setOutput(out, out.box->isChecked());
        out.pending = false;
    }
    // The poll brings the boxes and lamps to the lines' real state.
    m_port->pollLines();
}

bool LineControls::setOutput(const Output &out, bool on)
{
    // On failure the box is left as it is; each caller decides whether to revert it.
    if (m_port->setOutputLine(out.line, on))
        return true;
    refused(lineName(out.line), tr("设置%1失败：%2").arg(lineName(out.line), m_port->lastLineError()));
    return false;
}

void LineControls::onBoxClicked(Output &out, bool on)
{
    // While closed a click only marks the output; at the next opening the box's state then is
    // applied.
    if (!m_group->isOpen()) {
        out.pending = true;
        return;
    }
    // A refused box goes back to what the line still is.
    if (!setOutput(out, on))
        out.box->setChecked(!on);
    // Polling after the change lets the box show what the line became, also after a refusal.
    m_port->pollLines();
}

void LineControls::startPulse(Output &out)
{
    // A second click during a pulse is ignored, and the pulse length is read from the spin box
    // when the pulse starts. With the box checked, the line goes off for pulseMs milliseconds and
    // is then set back on.
    if (!m_group->isOpen() || out.pulseTimer->isActive())
        return;
    // While the lines can be read the box shows the line itself; otherwise what was set last.
    const bool before = out.box->isChecked();
    if (!setOutput(out, !before))
        return;
    // restoreTo is written only once the first change has succeeded, so a refused pulse leaves
    // nothing to restore and no timer running.
    out.restoreTo = before;
    out.box->setEnabled(false);
    out.pulseButton->setEnabled(false);
    out.pulseTimer->start(m_w.pulseMs->value());
    m_port->pollLines();
}

void LineControls::endPulse(Output &out)
{
    // A failed restore is reported like any other refusal. The pulse button comes back only if the
    // port is still open.
    setOutput(out, out.restoreTo);
    out.box->setEnabled(true);
    out.pulseButton->setEnabled(m_group->isOpen());
    m_port->pollLines();
}

void LineControls::startBreak()
{
    if (!m_group->isOpen() || m_breakTimer->isActive())
        return;
    // A refused BREAK start leaves the button enabled and starts no timer.
    if (!m_port->setBreak(true)) {
        refused(QStringLiteral("break"), tr("发送BREAK失败：%1").arg(m_port->lastLineError()));
        return;
    }
    m_w.breakButton->setEnabled(false);
    m_breakTimer->start(m_w.breakMs->value());
}

void LineControls::endBreak()
{
    // Runs only from the timer, which onPortStateChanged stops, so it does not run after the port
    // closes.
    if (!m_port->setBreak(false))
        refused(QStringLiteral("break"), tr("发送BREAK失败：%1").arg(m_port->lastLineError()));
    m_w.breakButton->setEnabled(m_group->isOpen());
}

void LineControls::showLines(const ModemLines &lines)
{
    // setChecked emits no clicked signal, so showing the lines here does not set them again.
    m_w.dtr->setChecked(lines.dtr);
    m_w.rts->setChecked(lines.rts);
    showLamp(m_w.cts, lines.cts);
    showLamp(m_w.dsr, lines.dsr);
    showLamp(m_w.dcd, lines.dcd);
    showLamp(m_w.ri, lines.ri);
}

void LineControls::refused(const QString &kind, const QString &text)
{
    // One message per kind until the next opening clears m_said. With DTR and RTS both refused,
    // the label shows both texts separated by two spaces and the tooltip lists them one per line.
    if (m_said.contains(kind))
        return;
    m_said.insert(kind);
    m_status << text;
    // One line that never widens the page: what does not fit is in the tooltip.
    m_w.status->setText(m_status.join(QStringLiteral("  ")));
    m_w.status->setToolTip(m_status.join(QLatin1Char('\n')));
    m_w.status->show();
}
