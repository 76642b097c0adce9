// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QTimer;

// What the user set in the window, kept between runs in one INI file with readable keys
// ("uart/baudRate"). The tools hand it their widgets as they build them; it knows widgets, never
// tools.
//
// A widget's state when it is handed over is its default, and what the widget can hold is the
// range: a saved value that is valid is applied at once, anything else (a wrong type, a value out of
// range, a file that cannot be read) leaves the default and says so in one line on standard error.
//
// The file holds only what differs from the defaults: a key whose value is its default is left out
// (and so dropped from a file an older version filled with every default), so that a default that
// follows the interface language, or a later version's better one, is not frozen by an earlier run.
// A saved value that is the default is not applied. For a text that is translated, every language's
// text of it counts as the default, which the registration says by naming the untranslated text.
//
// The file is written whole when the window closes and within five seconds of the key, click or
// wheel turn that changed something; a write that fails leaves the old file as it was. A file that
// could not be read is renamed to ".bad" before it is replaced, never lost.
//
// Built without a file name it remembers nothing: windows made by tests and pictures start from the
// defaults and leave no trace.
class SettingsStore : public QObject
{
    Q_OBJECT
public:
    explicit SettingsStore(const QString &filePath, QObject *parent = nullptr);
    ~SettingsStore() override;

    // $XDG_CONFIG_HOME/pelmora/pelmora.conf, ~/.config/pelmora/pelmora.conf when the variable is unset.
    static QString defaultFilePath();
    // Renames the file to its name with the suffix, replacing an older one. False when there was
    // no file or it could not be renamed.
    static bool setAside(const QString &filePath, const QString &suffix);
    // Renames the file to the first of its name with the suffix, then with the suffix and ".1",
    // ".2" and so on, that names nothing yet: a copy kept before is never replaced. Returns the new
    // name; an empty one when there was no file, or when it could not be renamed (then *error says
    // why).
    static QString keepCopy(const QString &filePath, const QString &suffix, QString *error);

    QString filePath() const { return m_path; }

    enum class ComboBy {
        Index,      // the position; for lists whose texts follow the interface language
        Text,       // the item's text, which reads well in the file ("115200")
        PresentText // the text when such an item is there at start, else the list stays as it is
    };

    // A default text that follows the interface language: the untranslated text and the context
    // it is translated in (for a Designer form, the form's class name).
    struct TranslatedText
    {
        const char *context;
        const char *source; // null: the default is the widget's text alone
    };
    // How a source text reads in every interface language, the source language too. The languages
    // are known above the store; until this is set only the source text and its translation into
    // the current language are.
    static void setTranslations(std::function<QStringList(const char *context, const char *source)> every);

    void add(const QString &key, QComboBox *box, ComboBy by = ComboBy::Index);
    // Check boxes and radio buttons.
    void add(const QString &key, QAbstractButton *box);
    void add(const QString &key, QSpinBox *box);
    void add(const QString &key, QAbstractSlider *slider);
    // With a translated default, a saved text that is that text in any language counts as the
    // default.
    void add(const QString &key, QLineEdit *edit, const TranslatedText &defaultText = {});
    void add(const QString &key, QPlainTextEdit *edit);
    // The current page, by its object name (pages may be dragged into another order).
    void add(const QString &key, QTabWidget *tabs);
    // Any other widget: read gives its state as text; write applies a text and returns what is
    // wrong with it (empty when it was applied).
    void add(const QString &key, QObject *widget, std::function<QString()> read,
             std::function<QString(const QString &)> write);

    // Says which keys of the file no widget asked for (from a newer version, or mistyped); they
    // are not written again. Called once every tool has been built; until then a write keeps the
    // keys not asked for yet as they were.
    void reportUnknownKeys();
    // The value the file held for the key when the store was made (an invalid one when none).
    QVariant savedValue(const QString &key) const { return m_saved.value(key); }

    // Writes the file now. False (and a line on standard error) when the file could not be written.
    bool save();
    // Writes when the file would hold something else than it does.
    void saveIfChanged();

    // Every key with the value its widget holds now, the defaults too.
    QMap<QString, QString> values() const;
    // What a write puts in the file now: the keys whose value is not their default (and, until
    // every widget is in, the keys not asked for yet).
    QMap<QString, QString> fileValues() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QString key;
        QPointer<QObject> widget;
        std::function<QString()> read;
        QStringList defaults; // the texts that count as the default
    };
    void addEntry(const QString &key, QObject *widget, std::function<QString()> read,
                  std::function<QString(const QString &)> write, QStringList defaults);
    void say(const QString &key, const QString &problem) const;

    QString m_path;
    QMap<QString, QVariant> m_saved; // as read at start
    QSet<QString> m_known;
    std::vector<Entry> m_entries;
    QMap<QString, QString> m_written; // what the file holds, as read or as last written
    bool m_keepBadFile = false;
    bool m_allAdded = false;
    QTimer *m_autosave = nullptr;
};

// A tool's part of the store: its keys go under its group ("uart/..."). A group without a store
// (a tool built on its own) remembers nothing, so the tool's registrations need no condition.
class SettingsGroup
{
public:
    SettingsGroup(SettingsStore *store, const QString &name)
        : m_store(store)
        , m_name(name)
    {
    }

    template <class Widget, class... More> void add(const QString &key, Widget *widget, More &&...more) const
    {
        if (m_store)
            m_store->add(m_name + QLatin1Char('/') + key, widget, std::forward<More>(more)...);
    }

private:
    SettingsStore *m_store;
    QString m_name;
};
