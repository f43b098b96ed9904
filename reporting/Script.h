#pragma once

#include "reporting/Expression.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace velmar::reporting {

// The small, safe part of a template's script that the engine runs (Pascal syntax):
//   Object.Visible := <expr>;   Object.Text := <expr>;   Object.Memo.Text := <expr>;
//   Set('Variable', <expr>);    Report.Variables['Variable'] := <expr>;
//   Picture.Picture.LoadFromFile(<expr>);   (a file beside the template, by its name)
//   if <expr> then <statement> [else <statement>];   begin … end;
// in the main block and in handlers of OnBeforePrint and OnAfterData. Nothing else runs: no file is
// written, no process started, no loop; any other statement is listed and skipped.
struct Statement {
    enum Kind { Block, If, SetVisible, SetText, SetVariable, LoadPicture };
    Kind kind = Block;
    QString target;   // object or variable name
    NodePtr value;    // the condition of an If
    std::vector<Statement> body; // Block: its statements; If: then, else (each optional)
    bool hasElse = false;
};

struct Script {
    Statement main;                          // the main begin … end.
    QHash<QString, Statement> handlers;      // lower-case procedure name -> its body
};

// Reads a script text; what falls outside the subset is appended to `unsupported` ("script: …").
std::shared_ptr<const Script> parseScript(const QString &text, QStringList &unsupported);

// True when the text holds no statement at all (only comments, blanks and an empty main block).
bool scriptIsEmpty(const QString &text);

} // namespace velmar::reporting
