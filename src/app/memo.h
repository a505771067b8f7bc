#pragma once

#include <QPlainTextEdit>

// The statement editor: plain multi-line text whose lines are appended one at a time, each
// ending in a line break. Tab moves the focus on instead of typing a tab. Its text is exactly what
// was typed or pasted: every line break is a line feed, and Shift+Enter makes an ordinary one
// (there is no soft line break).
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text) { setPlainText(text); }
    // Appends one line and its line break.
    void LinesAdd(const QString& line);
    void Clear() { clear(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // What a copy, a cut or a drag takes out: the selected text exactly, like Text().
    QMimeData* createMimeDataFromSelection() const override;
};
