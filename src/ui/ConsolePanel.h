#pragma once

#include <QGroupBox>

class QLabel;
class QPushButton;
class TranscriptView;
class ConsoleTranscript;

// The console transcript with its "Save Transcript..." and "Copy" buttons; follows new output to the end
// and grows with the room it is given, never below 200 points.
class ConsolePanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit ConsolePanel(const ConsoleTranscript& state, QWidget* parent = nullptr);

    // Shows the transcript kept in `state` under `caption` ("Console Output" for the window's own);
    // `own` says whether it is the window's own transcript. It shows the transcript's end.
    void showTranscriptOf(const ConsoleTranscript& state, const QString& caption, bool own);

    TranscriptView& transcript() { return *m_transcript; }
    QPushButton& copyButton() { return *m_copyButton; }
    // The controls that take the keyboard focus, in reading order.
    QList<QWidget*> focusOrder() const;

Q_SIGNALS:
    void copyRequested();
    void saveRequested();
    // Back from an upload's transcript to the window's own.
    void ownTranscriptRequested();

private:
    TranscriptView* m_transcript;
    QLabel* m_caption;
    QPushButton* m_ownTranscriptButton;
    QPushButton* m_copyButton;
    QPushButton* m_saveButton;
};
