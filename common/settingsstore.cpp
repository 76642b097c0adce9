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

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

// Far more than every tool's settings take (a few kilobytes); a larger file is read by nobody, so
// that a huge one cannot hold up the start.
constexpr qint64 kLargestFile = 1024 * 1024;

// The store writes strings only, and QSettings writes a string that starts with "@" as "@@". Any
// other value that starts with "@" is one of QSettings' serialized types, which it decodes while it
// reads the file: "@Variant(" with QDataStream, which recurses once per level of nesting. Such a
// file must never reach QSettings, so its bytes are followed as the INI reader splits them: a value
// starts after the first unquoted "=" of a line and after each unquoted "," behind it, where blanks
// (outside quotes), quotes and escapes that yield nothing may come first. The store never writes an
// escape that yields "@", so one at the start of a value is refused too.
class SerializedValueScan
{
public:
    explicit SerializedValueScan(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    bool found()
    {
        bool keyPart = true; // before the line's first unquoted "="
        while (m_i < m_bytes.size()) {
            const char c = m_bytes.at(m_i++);
            if (c == '\\') {
                ++m_i;
            } else if (c == '"') {
                m_inQuotes = !m_inQuotes;
            } else if (m_inQuotes) {
                continue;
            } else if (c == '\n' || c == '\r') {
                keyPart = true;
            } else if (c == ';') {
                // A comment to the end of the line.
                while (m_i < m_bytes.size() && m_bytes.at(m_i) != '\n' && m_bytes.at(m_i) != '\r')
                    ++m_i;
            } else if ((c == '=' && keyPart) || (c == ',' && !keyPart)) {
                keyPart = false;
                if (valueStartsSerialized())
                    return true;
            }
        }
        return false;
    }

private:
    bool valueStartsSerialized()
    {
        const int n = m_bytes.size();
        while (m_i < n) {
            const char c = m_bytes.at(m_i);
            if (c == '"') {
                m_inQuotes = !m_inQuotes;
                ++m_i;
            } else if ((c == ' ' || c == '\t') && !m_inQuotes) {
                ++m_i;
            } else if (c == '@') {
                return m_i + 1 >= n || m_bytes.at(m_i + 1) != '@';
            } else if (c != '\\' || m_i + 1 >= n) {
                return false;
            } else if (!escapeYieldsNothing()) {
                return escapedCharacter() == '@';
            }
        }
        return false;
    }

    // At a backslash: steps over a line continuation, an unknown escape or "\x" without digits.
    bool escapeYieldsNothing()
    {
        const char e = m_bytes.at(m_i + 1);
        if (e == 'x' && !(m_i + 2 < m_bytes.size() && std::isxdigit(uchar(m_bytes.at(m_i + 2))))) {
            m_i += 2;
            return true;
        }
        if (e == 'x' || (e >= '0' && e <= '7') || (e && std::strchr("abfnrtv\"?'\\", e)))
            return false;
        m_i += 2;
        if ((e == '\r' || e == '\n') && m_i < m_bytes.size() &&
            (m_bytes.at(m_i) == '\r' || m_bytes.at(m_i) == '\n') && m_bytes.at(m_i) != e)
            ++m_i;
        return true;
    }

    // The character an escape that yields one gives: hexadecimal and octal take every digit that
    // follows, and QChar keeps the low 16 bits.
    uint escapedCharacter() const
    {
        const char e = m_bytes.at(m_i + 1);
        if (e != 'x' && (e < '0' || e > '7'))
            return uchar(e); // a letter escape, never "@"
        const bool hex = e == 'x';
        uint value = hex ? 0 : uint(e - '0');
        for (int j = m_i + 2; j < m_bytes.size(); ++j) {
            const char d = m_bytes.at(j);
            if (hex ? !std::isxdigit(uchar(d)) : (d < '0' || d > '7'))
                break;
            const uint digit = uint(std::isdigit(uchar(d)) ? d - '0' : std::tolower(uchar(d)) - 'a' + 10);
            value = (value << (hex ? 4 : 3)) + digit;
        }
        return value & 0xffff;
    }

    const QByteArray &m_bytes;
    int m_i = 0;
    bool m_inQuotes = false;
};

// Set by whoever knows the interface languages.
std::function<QStringList(const char *, const char *)> &everyTranslation()
{
    static std::function<QStringList(const char *, const char *)> every;
    return every;
}

// Why the file is not handed to QSettings at all; empty when it may be.
QString refusal(const QString &path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return QString(); // QSettings says why it cannot read it
    // Asked before reading: a file of a hundred megabytes took seconds and hundreds of megabytes.
    if (info.size() > kLargestFile)
        return QStringLiteral("larger than %1 bytes").arg(kLargestFile);
    const QByteArray bytes = file.read(kLargestFile + 1);
    if (bytes.size() > kLargestFile)
        return QStringLiteral("larger than %1 bytes").arg(kLargestFile);
    if (SerializedValueScan(bytes).found())
        return QStringLiteral("a value of a type the settings never hold");
    return QString();
}

} // namespace

SettingsStore::SettingsStore(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_path(filePath)
{
    if (m_path.isEmpty())
        return;
    const QString refused = refusal(m_path);
    QSettings::Status status = QSettings::NoError;
    if (refused.isEmpty()) {
        QSettings in(m_path, QSettings::IniFormat);
        in.setIniCodec("UTF-8");
        const QStringList keys = in.allKeys();
        for (const QString &key : keys) {
            const QVariant value = in.value(key);
            m_saved.insert(key, value);
            // A list is never written, so a write replaces it.
            m_written.insert(key, value.type() == QVariant::StringList ? QStringLiteral("\n(a list)")
                                                                       : value.toString());
        }
        status = in.status();
    }
    if (!refused.isEmpty() || status != QSettings::NoError) {
        m_keepBadFile = true;
        const QString why = !refused.isEmpty()                 ? QStringLiteral(" (%1)").arg(refused)
                            : status == QSettings::FormatError ? QStringLiteral(" (not an INI file)")
                                                               : QString();
        std::fprintf(stderr, "%s: cannot be read%s; kept as %s.bad, the defaults are used\n",
                     qPrintable(QDir::toNativeSeparators(m_path)), qPrintable(why),
                     qPrintable(QFileInfo(m_path).fileName()));
        // An unreadable or refused file yields nothing; of one that is not INI only what does
        // parse as a valid value is used.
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

QString SettingsStore::keepCopy(const QString &filePath, const QString &suffix, QString *error)
{
    error->clear();
    if (!QFileInfo::exists(filePath) && !QFileInfo(filePath).isSymLink())
        return QString();
    QString copy = filePath + suffix;
    // A link counts as taken, even one that leads nowhere.
    for (int n = 1; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
        copy = filePath + suffix + QLatin1Char('.') + QString::number(n);
    if (std::rename(QFile::encodeName(filePath).constData(), QFile::encodeName(copy).constData()) != 0) {
        *error = qt_error_string(errno);
        return QString();
    }
    return copy;
}

void SettingsStore::say(const QString &key, const QString &problem) const
{
    std::fprintf(stderr, "%s: %s: %s\n", qPrintable(QDir::toNativeSeparators(m_path)), qPrintable(key),
                 qPrintable(problem));
}

void SettingsStore::setTranslations(std::function<QStringList(const char *, const char *)> every)
{
    everyTranslation() = std::move(every);
}

void SettingsStore::add(const QString &key, QObject *widget, std::function<QString()> read,
                        std::function<QString(const QString &)> write)
{
    if (widget)
        addEntry(key, widget, read, write, {read()});
}

void SettingsStore::addEntry(const QString &key, QObject *widget, std::function<QString()> read,
                             std::function<QString(const QString &)> write, QStringList defaults)
{
    // A widget a tool no longer has is nothing to keep.
    if (!widget)
        return;
    m_known.insert(key);
    defaults.removeDuplicates();
    m_entries.push_back({key, widget, read, defaults});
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
    // The default needs no applying (and some widgets show it in a form of their own), nor does
    // its text in another language.
    if (m_entries.back().defaults.contains(value))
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

void SettingsStore::add(const QString &key, QLineEdit *edit, const TranslatedText &defaultText)
{
    if (!edit)
        return;
    QStringList defaults{edit->text()};
    if (defaultText.source) {
        defaults << QString::fromUtf8(defaultText.source)
                 << QCoreApplication::translate(defaultText.context, defaultText.source);
        if (everyTranslation())
            defaults << everyTranslation()(defaultText.context, defaultText.source);
    }
    addEntry(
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
        },
        defaults);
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

QMap<QString, QString> SettingsStore::fileValues() const
{
    QMap<QString, QString> now = values();
    for (const Entry &e : m_entries) {
        const auto it = now.find(e.key);
        if (it != now.end() && e.defaults.contains(it.value()))
            now.erase(it);
    }
    return now;
}

void SettingsStore::saveIfChanged()
{
    if (!m_path.isEmpty() && fileValues() != m_written)
        save();
}

bool SettingsStore::save()
{
    if (m_path.isEmpty())
        return true;
    if (m_keepBadFile) {
        // Never written over: QSettings reads the old file before it writes, which is what must
        // not happen to a refused one, and it is the user's to look into.
        if (!setAside(m_path, QStringLiteral(".bad")) && QFileInfo::exists(m_path)) {
            std::fprintf(stderr,
                         "%s: cannot be written, as it cannot be kept as %s.bad; the settings of this "
                         "session are not kept\n",
                         qPrintable(QDir::toNativeSeparators(m_path)),
                         qPrintable(QFileInfo(m_path).fileName()));
            return false;
        }
        m_keepBadFile = false;
    }
    const QMap<QString, QString> now = fileValues();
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
