// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/settingsstore.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QValidator>

#include <cstdio>

namespace {

// Five seconds at most between the input that made a change and the file that holds it, so that a
// crash loses little.
constexpr int kAutosaveMs = 5000;

QString quoted(const QString &value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString readInt(const QString &value, int min, int max, int &out)
{
    bool ok = false;
    out = value.trimmed().toInt(&ok);
    if (!ok)
        return quoted(value) + QStringLiteral(" is not a whole number");
    if (out < min || out > max)
        return QStringLiteral("%1 is outside %2 to %3").arg(out).arg(min).arg(max);
    return QString();
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

SettingsStore::SettingsStore(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_path(filePath)
{
    if (m_path.isEmpty())
        return;
    QSettings in(m_path, QSettings::IniFormat);
    in.setIniCodec("UTF-8");
    const QStringList keys = in.allKeys();
    for (const QString &key : keys)
        m_saved.insert(key, in.value(key));
    if (in.status() != QSettings::NoError) {
        m_keepBadFile = true;
        std::fprintf(stderr, "%s: cannot be read%s; kept as %s.bad, the defaults are used\n",
                     qPrintable(QDir::toNativeSeparators(m_path)),
                     in.status() == QSettings::FormatError ? " (not an INI file)" : "",
                     qPrintable(QFileInfo(m_path).fileName()));
        // An unreadable file yields nothing; of one that is not INI only what does parse as a
        // valid value is used.
    }
    // Settings change only through the user's hands: the timer runs only after a key, a click or
    // a turn of the wheel, so that a window left alone never wakes for it.
    m_autosave = new QTimer(this);
    m_autosave->setSingleShot(true);
    m_autosave->setInterval(kAutosaveMs);
    connect(m_autosave, &QTimer::timeout, this, &SettingsStore::saveIfChanged);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

bool SettingsStore::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::InputMethod:
        if (!m_autosave->isActive())
            m_autosave->start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultFilePath()
{
    // QStandardPaths follows XDG_CONFIG_HOME and falls back to ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/pelmora/pelmora.conf");
}

bool SettingsStore::setAside(const QString &filePath, const QString &suffix)
{
    if (!QFileInfo::exists(filePath))
        return false;
    // rename(2) replaces an older copy in one step, and moves even a file nobody may read.
    return std::rename(QFile::encodeName(filePath).constData(),
                       QFile::encodeName(filePath + suffix).constData()) == 0;
}

void SettingsStore::say(const QString &key, const QString &problem) const
{
    std::fprintf(stderr, "%s: %s: %s\n", qPrintable(QDir::toNativeSeparators(m_path)), qPrintable(key),
                 qPrintable(problem));
}

void SettingsStore::add(const QString &key, QObject *widget, std::function<QString()> read,
                        std::function<QString(const QString &)> write)
{
    // A widget a tool no longer has is nothing to keep.
    if (!widget)
        return;
    m_known.insert(key);
    m_entries.push_back({key, widget, read});
    const auto saved = m_saved.constFind(key);
    if (saved == m_saved.constEnd())
        return;
    const QVariant &v = saved.value();
    // A value that has commas in it and no quotes reads as a list.
    if (v.type() == QVariant::StringList || !v.canConvert<QString>()) {
        say(key, QStringLiteral("not a single value; the default is used"));
        return;
    }
    const QString value = v.toString();
    // The default needs no applying (and some widgets show it in a form of their own).
    if (value == read())
        return;
    const QString problem = write(value);
    if (!problem.isEmpty())
        say(key, problem + QStringLiteral("; the default is used"));
}

void SettingsStore::add(const QString &key, QComboBox *box, ComboBy by)
{
    if (by == ComboBy::Index) {
        add(
            key, box, [box] { return QString::number(box->currentIndex()); },
            [box](const QString &value) {
                int index = 0;
                const QString problem = readInt(value, 0, box->count() - 1, index);
                if (problem.isEmpty())
                    box->setCurrentIndex(index);
                return problem;
            });
        return;
    }
    add(
        key, box, [box] { return box->currentText(); },
        [box, by](const QString &value) {
            const int index = box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0)
                box->setCurrentIndex(index);
            else if (by == ComboBy::Text)
                return quoted(value) + QStringLiteral(" is not one of the list's entries");
            return QString();
        });
}

void SettingsStore::add(const QString &key, QAbstractButton *box)
{
    add(
        key, box, [box] { return boolText(box->isChecked()); },
        [box](const QString &value) {
            if (value != boolText(true) && value != boolText(false))
                return quoted(value) + QStringLiteral(" is neither true nor false");
            box->setChecked(value == boolText(true));
            return QString();
        });
}

void SettingsStore::add(const QString &key, QSpinBox *box)
{
    add(
        key, box, [box] { return QString::number(box->value()); },
        [box](const QString &value) {
            int n = 0;
            const QString problem = readInt(value, box->minimum(), box->maximum(), n);
            if (problem.isEmpty())
                box->setValue(n);
            return problem;
        });
}

void SettingsStore::add(const QString &key, QAbstractSlider *slider)
{
    add(
        key, slider, [slider] { return QString::number(slider->value()); },
        [slider](const QString &value) {
            int n = 0;
            const QString problem = readInt(value, slider->minimum(), slider->maximum(), n);
            if (problem.isEmpty())
                slider->setValue(n);
            return problem;
        });
}

void SettingsStore::add(const QString &key, QLineEdit *edit)
{
    add(
        key, edit, [edit] { return edit->text(); },
        [edit](const QString &value) {
            if (value.size() > edit->maxLength())
                return QStringLiteral("longer than the %1 characters the box takes").arg(edit->maxLength());
            QString checked = value;
            int position = 0;
            if (edit->validator() && edit->validator()->validate(checked, position) == QValidator::Invalid)
                return quoted(value) + QStringLiteral(" is not accepted by the box");
            edit->setText(value);
            return QString();
        });
}

void SettingsStore::add(const QString &key, QPlainTextEdit *edit)
{
    add(
        key, edit, [edit] { return edit->toPlainText(); },
        [edit](const QString &value) {
            edit->setPlainText(value);
            return QString();
        });
}

void SettingsStore::add(const QString &key, QTabWidget *tabs)
{
    add(
        key, tabs, [tabs] { return tabs->currentWidget() ? tabs->currentWidget()->objectName() : QString(); },
        [tabs](const QString &value) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->widget(i)->objectName() == value) {
                    tabs->setCurrentIndex(i);
                    return QString();
                }
            }
            return quoted(value) + QStringLiteral(" is not one of the pages");
        });
}

void SettingsStore::reportUnknownKeys()
{
    m_allAdded = true;
    for (auto it = m_saved.constBegin(); it != m_saved.constEnd(); ++it) {
        if (!m_known.contains(it.key()))
            say(it.key(), QStringLiteral("unknown key, ignored"));
    }
}

QMap<QString, QString> SettingsStore::values() const
{
    QMap<QString, QString> now;
    // Until every widget is in, a key nobody asked for yet may belong to one still to come: a write
    // then keeps it as it was read.
    if (!m_allAdded) {
        for (auto it = m_saved.constBegin(); it != m_saved.constEnd(); ++it) {
            if (!m_known.contains(it.key()) && it.value().type() != QVariant::StringList)
                now.insert(it.key(), it.value().toString());
        }
    }
    for (const Entry &e : m_entries) {
        if (e.widget)
            now.insert(e.key, e.read());
    }
    return now;
}

void SettingsStore::saveIfChanged()
{
    if (!m_path.isEmpty() && values() != m_written)
        save();
}

bool SettingsStore::save()
{
    if (m_path.isEmpty())
        return true;
    if (m_keepBadFile) {
        setAside(m_path, QStringLiteral(".bad"));
        m_keepBadFile = false;
    }
    const QMap<QString, QString> now = values();
    {
        // QSettings writes through a temporary file that replaces the old one only when complete.
        QSettings out(m_path, QSettings::IniFormat);
        out.setIniCodec("UTF-8");
        out.clear();
        for (auto it = now.constBegin(); it != now.constEnd(); ++it)
            out.setValue(it.key(), it.value());
        out.sync();
        if (out.status() == QSettings::AccessError) {
            std::fprintf(stderr, "%s: cannot be written; the settings of this session are not kept\n",
                         qPrintable(QDir::toNativeSeparators(m_path)));
            return false;
        }
    }
    m_written = now;
    return true;
}
