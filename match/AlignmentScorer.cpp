#include "match/AlignmentScorer.h"

namespace trel {

template class BasicAlignmentScorer<ReferenceIndex>;

}  // namespace trel
