#pragma once

#include "fleet/FleetReportModel.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

// File > Fleet Report...: the fleet store's report as a table, read off the GUI thread, with its CSV
// export. `exportCsv` saves the table's CSV where the operator chooses.
class FleetReportWindow : public QDialog
{
    Q_OBJECT

public:
    FleetReportWindow(QString connection, std::function<void(const QByteArray& csv)> exportCsv,
                      QWidget* parent = nullptr);

    FleetReportModel& model() { return m_model; }
    // Reads the report again (the window does once when it opens).
    void refresh();

private:
    QString m_connection;
    FleetReportModel m_model;
    QCheckBox* m_onlySince;
    QDateEdit* m_since;
    QTableView* m_table;
    QLabel* m_status;
    QPushButton* m_refresh;
    QPushButton* m_export;
};
