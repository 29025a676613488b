// The apply: php.ini, my.ini, httpd.conf and the files it includes planned afresh from the
// files as they are, every value made and every path of the bundle's previous folder moved
// before anything is written; then written, and logged.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "configurator/apply_system.h"
#include "configurator/server_paths.h"
#include "core/config_write.h"
#include "core/fileio.h"

namespace tarn {

// Everything the apply will write, made from the files as they are now, with the name of each
// copy (ravelto.log of appDir tells which copies are ravelto's own). Apache's files lose a
// byte-order mark, which Apache refuses; php.ini and my.ini keep theirs. A file that cannot be
// read throws AppError.
ApplyPlan PlanConfiguration(const std::string& appDir, const std::string& baseDir,
                            PathStyle style, const ApplySystem& system);
// PlanConfiguration, then WritePlan, or the refusal reported. Every file is read and every value
// made before anything is written: when one cannot be written as its server would read it, the
// apply is refused and no file changes; a file that cannot be read throws AppError with no file
// changed. A missing file is reported and skipped; a file that cannot be written throws, every
// file put back as it was (or named in the error where it could not be).
void ApplyConfiguration(const std::string& appDir, const std::string& baseDir, PathStyle style,
                        const ApplySystem& system, ApplyReport& report);

}  // namespace tarn
