#include "catalogue/type_records.h"

#include "util/strings.h"

namespace kiv::catalogue {

void prepareTypeRecordForPost(TypeConfigRecord& rec, const std::string& userId, const DateTime& today)
{
    if (rec.typeName.empty()) {
        return;
    }
    if (str::trimBlanks(rec.userId).empty()) {
        rec.userId = userId;
    }
    if (rec.date.isZero()) {
        rec.date = today.dateOnly();
    }
}

} // namespace kiv::catalogue
