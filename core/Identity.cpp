/*
 * Decodes the encoded texts compiled in here with the built-in TZtEncrypt key set and stores them
 * in the shared globals that other code reads. load() has to run before mainCaption() or any other
 * reader of ProductName, because until then those globals hold whatever they held before.
 */
#include "core/Identity.h"

#include "core/ZtEncrypt.h"
#include "core/uPublic_Var.h"

namespace identity {

namespace {
// Produced with TZtEncrypt::builtInEncoder().EncodeText; decoded with the built-in key set.
const char kProduct[] =
    "MTg4NjcrMTM2NiszNDY5KzM0OTA1KzMzNDkxKzk1MzIrMzUzNjkrMzQ0NTErMTIwNzIrMTIwNzArMTc5NjErMjc3MiszNDQ3NCsxMjA3MCsyNTQw"
    "NCsyMDkzMSsyNDQxNisyNzcyKzMzNTAxKzM0Njk";
const char kMaker[] = "MTg4NjcrMTM2NiszNDY5KzM0OTA1KzI1NDA0KzM2MzE3KzY0NTIrMTYyNjc";
const char kAddress1[] = "MTg4NjcrMTM2NiszNDY5KzM0OTA1KzE0NDI0KzEzMDE5KzM5NTQrMzUzNjkrMTY3NDArMzc0OTArODE3MysxMzY2";
const char kAddress2[] = "MTM2NisyMDQ2NCsyNzkxOCsxNjI2NyszNTM2OSsyMDIzNCs3NzM5KzM0NDUxKzM0OTA1";
const char kPhone[] = "MTU4OTMrMTU4OTMrMTU4OTMrMTU4OTMrMTU0MjQrNzczOSsxNDQ5NysyNzU0NiszNTcwMiszNjg2OCs0MjQ5KzM0MzA3";
const char kFax[] = "MTU4OTMrMTU4OTMrMTU4OTMrMTU4OTMrMTU0MjQrNzczOSsxNDQ5NysyNzU0NiszNTcwMiszNjg2OCs0MjQ5KzE0NTAz";
const char kWebSite[] =
    "Njg2MiszMTMzOSszMTMzOSsyMjEwKzI0NTgxKzM3ODcrMjgxKzI4MSsxNTQ5OCsxNTQ5OCsxNTQ5OCsyMzU4MCs5NDIyKzIzNjU0KzI5NDU2KzI0"
    "NTc1KzIyMTArMjYyMDUrOTQyMisyMzU4MCszNTc0OSszNDgyOSsyNDU3NSsyODE";

// Widens the Latin-1 literal to a QString and decodes it with the built-in key set.
QString decode(const char* s) { return TZtEncrypt::builtIn().DecodeText(QString::fromLatin1(s)); }
} // namespace

void load()
{
    // The version text is appended with no separator between it and the product name.
    ProductName = decode(kProduct) + kVersionText;
    MakerName = decode(kMaker);
    // The address is kept as two encoded pieces and joined after decoding.
    MakerAddress = decode(kAddress1) + decode(kAddress2);
    MakerPhone = decode(kPhone);
    MakerFax = decode(kFax);
    MakerWebSite = decode(kWebSite);
}

// Reads CurrentOperAcc at each call, so the caption shows whoever logged in last.
QString mainCaption() { return ProductName + QStringLiteral("(操作员：") + CurrentOperAcc + QLatin1Char(')'); }

} // namespace identity
