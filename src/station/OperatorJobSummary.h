#pragma once

#include <QString>

// What the operator view shows of the job it runs: the job's name (empty when no job is open: the chosen
// image alone), and the image it flashes.
struct OperatorJobSummary
{
    QString name;
    QString imageFileName;
    QString imageSha256;

    // The first 12 digits of the SHA-256: enough to tell two images apart at a glance.
    QString shortSha256() const { return imageSha256.left(12); }

    bool operator==(const OperatorJobSummary&) const = default;
};
