#pragma once
// Where the program's text goes: standard output, standard error, and whether each is a terminal.
#include <QString>

class Console {
public:
    virtual ~Console() = default;
    virtual void out(const QString& text) = 0;
    virtual void err(const QString& text) = 0;
    virtual bool outIsTerminal() const = 0;
    virtual bool errIsTerminal() const = 0;
};

// The process's own standard streams, written at once (no buffering left behind at exit).
class StdConsole : public Console {
public:
    void out(const QString& text) override;
    void err(const QString& text) override;
    bool outIsTerminal() const override;
    bool errIsTerminal() const override;
};
