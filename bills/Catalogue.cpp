#include "bills/Catalogue.h"

namespace bills {
} // namespace bills
