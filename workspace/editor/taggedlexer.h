#pragma once
// Highlighting and folding of the tagged settings text (the profile editor):
// the tag and attribute words, quoted texts and symbols, and one fold block
// per section, header and key.

#include <Qsci/qscilexercustom.h>

namespace quillet {

class TaggedSettingsLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum Style { Default = 0, TagWord = 1, Quoted = 2, Symbol = 3 };

    explicit TaggedSettingsLexer(QObject *parent = nullptr);

    const char *language() const override { return "TaggedSettings"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;

    // The words shown as tag words, in any letter case.
    static bool isTagWord(QByteArrayView word);
    // +1 when a line opens a section, header or key block, -1 when it closes
    // one, 0 otherwise (a line that opens and closes a key stays 0).
    static int blockChange(QByteArrayView line);
};

} // namespace quillet
