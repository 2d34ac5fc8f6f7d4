#pragma once

#include "processor/StateDocument.h"
#include "processor/StateSchema.h"

namespace corvantis
{

// Brings a document written by an older version forward to the current one,
// in its own values: nothing of the processor is touched.
namespace StateMigration
{
    // Runs every step that the document's version needs, oldest first, then
    // derives the parameters the document predates; leaves the version current.
    void migrate (StateDocument& document, const StateSchema& schema);
}

} // namespace corvantis
