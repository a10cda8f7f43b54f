#pragma once

#include <QGroupBox>

class QPushButton;
class TranscriptView;
class WindowState;

// The console transcript with its "Save Transcript..." and "Copy" buttons; follows new output to the end.
class ConsolePanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit ConsolePanel(const WindowState& state, QWidget* parent = nullptr);

    TranscriptView& transcript() { return *m_transcript; }
    QPushButton& copyButton() { return *m_copyButton; }

Q_SIGNALS:
    void copyRequested();
    void saveRequested();

private:
    TranscriptView* m_transcript;
    QPushButton* m_copyButton;
    QPushButton* m_saveButton;
};
