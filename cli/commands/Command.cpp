/*
 * Turns the command line's words into a Command. The words are looked up in the command table,
 * first as a word pair and then as one word; the remaining arguments are counted against the
 * entry's synopsis, and the entry's maker builds the command, which gets the entry stored in it.
 * Failures come back as text in `error`, with a usage line or the second words that would fit.
 * SensorJob's helpers give a running command its stop check and its progress lines.
 */
#include "cli/commands/Command.h"

#include "cli/app/Interrupt.h"
#include "cli/commands/CommandTable.h"
#include "cli/output/ProgressLines.h"
#include "cli/output/Report.h"

namespace {

const CommandSpec* findCommand(const QString& name)
{
    for (const CommandSpec& c : commandTable())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// The words that follow `word` in the table's word pairs: "teach" -> open, covered.
QStringList secondWords(const QString& word)
{
    const QString prefix = word + QLatin1Char(' ');
    QStringList words;
    for (const CommandSpec& c : commandTable()) {
        const QString name = QLatin1String(c.name);
        if (name.startsWith(prefix))
            words << name.mid(prefix.size());
    }
    return words;
}

// "min, max, both or temperature"
QString oneOf(const QStringList& words)
{
    // One word comes back as it is, none as an empty string.
    if (words.size() < 2)
        return words.join(QString());
    return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + words.last();
}

bool countArguments(const CommandSpec& spec, const QStringList& args, QString& error)
{
    const int least = spec.minArguments(), most = spec.maxArguments();
    // most < 0 is the no-limit case of a "[FILE...]" synopsis.
    if (args.size() >= least && (most < 0 || args.size() <= most))
        return true;
    const QString name = QLatin1String(spec.name);
    const QString usage = QStringLiteral("Usage: tarvo-cli %1").arg(spec.synopsis());
    // "eeprom read 5 6" takes one argument, so args[1], "6", is named as unexpected; too few
    // arguments instead report the minimum.
    if (most >= 0 && args.size() > most)
        error = QStringLiteral("Unexpected argument \"%1\" after \"%2\". %3").arg(args[most], name, usage);
    else
        error = QStringLiteral("\"%1\" needs %2 argument%3. %4")
                    .arg(name).arg(least).arg(least == 1 ? QString() : QStringLiteral("s"), usage);
    return false;
}

} // namespace

void SensorJob::progressEvent(const QString& event, const QJsonObject& fields) const
{
    if (lines)
        lines->event(report.adapter().portId, event, fields);
}

bool SensorJob::carryOn(const QString& next) const
{
    // When a stop was asked, the report is stopped with a text naming the step that was left out.
    if (!interrupt::stopRequested())
        return true;
    report.stop(QStringLiteral("stopped by Ctrl-C before %1").arg(next));
    return false;
}

QString Command::name() const { return QLatin1String(spec_->name); }

bool Command::changesSensor() const { return spec_->changesSensor; }

std::unique_ptr<Command> makeCommand(const QString& word, const QStringList& args, QString& error)
{
    // The command words are arguments of their own: "teach open", never "teach\ open".
    const bool oneWord = !word.contains(QLatin1Char(' '));
    const CommandSpec* spec = nullptr;
    QStringList rest = args;
    // "teach open" finds the pair and drops "open" from the arguments; "read x" finds no pair
    // "read x", falls back to "read" and keeps "x" for counting. A word holding a space is never
    // looked up, so it ends as unknown.
    if (oneWord && !args.isEmpty() && (spec = findCommand(word + QLatin1Char(' ') + args[0])))
        rest.removeFirst();
    else if (oneWord)
        spec = findCommand(word);
    if (!spec) {
        // "teach" alone gives "needs one more word: open or covered"; a word with no pairs in the
        // table is simply unknown.
        const QStringList second = oneWord ? secondWords(word) : QStringList();
        if (second.isEmpty())
            error = QStringLiteral("Unknown command \"%1\"").arg(word);
        else if (args.isEmpty())
            error = QStringLiteral("\"%1\" needs one more word: %2").arg(word, oneOf(second));
        else
            error = QStringLiteral("Unknown command \"%1 %2\": after \"%1\" comes %3").arg(word, args[0], oneOf(second));
        return nullptr;
    }
    if (!countArguments(*spec, rest, error))
        return nullptr;
    std::unique_ptr<Command> command = spec->make(rest, error);
    // spec_ is set only here, and name() and changesSensor() read it; when the maker returns null,
    // its own text stays in error.
    if (command)
        command->spec_ = spec;
    return command;
}
