#pragma once
// The bill kinds of the books: one row a kind, every fact about a kind declared once.

namespace bills {
} // namespace bills
