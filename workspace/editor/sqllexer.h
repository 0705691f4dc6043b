#pragma once
// SQL highlighting for the editor: QScintilla's SQL lexer with the words of
// Firebird's dialect and PSQL added, and the program's colours and font.

#include <Qsci/qscilexersql.h>

namespace quillet {

class SqlLexer : public QsciLexerSQL {
    Q_OBJECT
public:
    explicit SqlLexer(QObject *parent = nullptr);
    const char *keywords(int set) const override;
    // The program's colours, drawn for a light paper (the editor lightens
    // them on a dark style).
    QColor defaultColor(int style) const override;
};

} // namespace quillet
