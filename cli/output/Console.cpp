/*
 * Writes text to standard output and error in the local 8-bit encoding, flushing after each write;
 * the terminal checks ask isatty about the standard descriptors.
 */
#include "cli/output/Console.h"

#include <unistd.h>

#include <cstdio>

namespace {
void write(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Flushed at once, so nothing waits in a buffer at exit.
    std::fflush(stream);
}
} // namespace

void StdConsole::out(const QString& text) { write(stdout, text); }
void StdConsole::err(const QString& text) { write(stderr, text); }
bool StdConsole::outIsTerminal() const { return ::isatty(STDOUT_FILENO) == 1; }
bool StdConsole::errIsTerminal() const { return ::isatty(STDERR_FILENO) == 1; }
