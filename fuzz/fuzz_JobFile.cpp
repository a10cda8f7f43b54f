#include "FuzzCheck.h"
#include "job/JobFile.h"

#include <QByteArray>
#include <QDir>

// A job file, as engineers' editors and other tools write it. Every input is a job or a refusal naming
// the file; a job's sections are usable as read, its number file a full path; a job read is written and
// read back as the same job.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QStringLiteral("/srv/jobs/line.vfjob");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::variant<ProductionJob, QString> read = JobFile::parse(bytes, path);
    if (const QString* refusal = std::get_if<QString>(&read)) {
        FUZZ_CHECK(refusal->startsWith(QStringLiteral("The job file /srv/jobs/line.vfjob cannot be used: ")));
        return 0;
    }
    const ProductionJob& job = std::get<ProductionJob>(read);
    FUZZ_CHECK(!job.name.isEmpty() && job.imageSha256.size() == 64);
    FUZZ_CHECK(job.retries >= 0 && job.retries <= StationOptions::maxRetries);
    if (job.serialNumbers) {
        FUZZ_CHECK(!job.serialNumbers->refusal());
        FUZZ_CHECK(job.serialNumbers->numberFile.isEmpty() ||
                   QDir::isAbsolutePath(job.serialNumbers->numberFile));
    }
    FUZZ_CHECK(!job.bootCheck || job.bootCheck->problem().isEmpty());
    FUZZ_CHECK(!job.fleetStore || !job.fleetStore->refusal());

    const QByteArray written = JobFile::toJson(job, path);
    const std::variant<ProductionJob, QString> again = JobFile::parse(written, path);
    FUZZ_CHECK(std::holds_alternative<ProductionJob>(again));
    ProductionJob same = std::get<ProductionJob>(again);
    same.fileSha256 = job.fileSha256;
    FUZZ_CHECK(same == job);
    return 0;
}
