// Out-of-line anchor for the job interfaces.
#include "core/job.h"
