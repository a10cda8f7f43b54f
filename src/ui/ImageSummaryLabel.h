#pragma once

#include <QWidget>

class QLabel;
struct HexImageReport;

// Beside the firmware picker: the chosen image's size and the start of its SHA-256 (all of it in the
// tooltip), why it cannot be uploaded, or what to know before uploading it.
class ImageSummaryLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ImageSummaryLabel(QWidget* parent = nullptr);

    // No image chosen: nothing shown.
    void clear();
    // The chosen image is being read and checked.
    void setChecking();
    void setReport(const HexImageReport& report);

    // "456 bytes · SHA-256 805a3a3984d4", or empty.
    QString summaryText() const;
    // The refusal or the warning as shown, or empty.
    QString messageText() const;

private:
    void showMessage(const QString& text, const QColor& color);

    QLabel* m_summary;
    QLabel* m_message;
};
