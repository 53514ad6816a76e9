#pragma once

// Every key of cotelor-cli's JSON (--json and the log's lines) and every word
// it writes as a value (the commands, a skipped port, what failed, the words
// for why a port did not open, why an exchange failed and how a request
// ended), in one place: scripts read them, so a key is changed here or nowhere.

#include <QString>
#include <string>

#include "fiscal/commands/pfSondeo.h"
#include "fiscal/link/pfComunicacion.h"
#include "platform/interfaces/PuertoSerie.h"

namespace cotelor::json {

inline const QString kError = QStringLiteral("error");
inline const QString kPort = QStringLiteral("port");
inline const QString kCommand = QStringLiteral("command");
inline const QString kText = QStringLiteral("text");
inline const QString kOpenFailure = QStringLiteral("openFailure");
inline const QString kPrinterStatus = QStringLiteral("printerStatus");
inline const QString kFiscalStatus = QStringLiteral("fiscalStatus");
inline const QString kVerdict = QStringLiteral("verdict");
inline const QString kState = QStringLiteral("state");
inline const QString kSettings = QStringLiteral("settings");
inline const QString kPid = QStringLiteral("pid");
inline const QString kName = QStringLiteral("name");
inline const QString kHolder = QStringLiteral("holder");
inline const QString kFailure = QStringLiteral("failure");
inline const QString kExitCode = QStringLiteral("exitCode");
inline const QString kYear = QStringLiteral("year");
inline const QString kWorkstation = QStringLiteral("workstation");
inline const QString kVendorId = QStringLiteral("vendorId");
inline const QString kType = QStringLiteral("type");
inline const QString kTried = QStringLiteral("tried");
inline const QString kToDate = QStringLiteral("toDate");
inline const QString kTo = QStringLiteral("to");
inline const QString kTitle = QStringLiteral("title");
inline const QString kTime = QStringLiteral("time");
inline const QString kStateText = QStringLiteral("stateText");
inline const QString kStablePath = QStringLiteral("stablePath");
inline const QString kSerialNumber = QStringLiteral("serialNumber");
inline const QString kSaved = QStringLiteral("saved");
inline const QString kSaveError = QStringLiteral("saveError");
inline const QString kResult = QStringLiteral("result");
inline const QString kProductId = QStringLiteral("productId");
inline const QString kPorts = QStringLiteral("ports");
inline const QString kPath = QStringLiteral("path");
inline const QString kOk = QStringLiteral("ok");
inline const QString kMonth = QStringLiteral("month");
inline const QString kMessages = QStringLiteral("messages");
inline const QString kManufacturer = QStringLiteral("manufacturer");
inline const QString kGroup = QStringLiteral("group");
inline const QString kFromDate = QStringLiteral("fromDate");
inline const QString kFrom = QStringLiteral("from");
inline const QString kFound = QStringLiteral("found");
inline const QString kFiscalOk = QStringLiteral("fiscalOk");
inline const QString kFields = QStringLiteral("fields");
inline const QString kDetail = QStringLiteral("detail");
inline const QString kDescription = QStringLiteral("description");
inline const QString kDay = QStringLiteral("day");
inline const QString kSignal = QStringLiteral("signal");
inline const QString kFrameSent = QStringLiteral("frameSent");

// Why a request failed when the program was told to end in the middle of it.
inline constexpr const char* kInterrumpido = "interrupted";
// What a network device server wrote instead of a reply (probar), and why a
// frame did not go out (failure notSent), in Spanish.
inline const QString kServerText = QStringLiteral("serverText");
inline const QString kFailureText = QStringLiteral("failureText");
inline const QString kSystem = QStringLiteral("system");

// The commands that are no request, by the name they are called with.
inline const QString kPuertos = QStringLiteral("puertos");
inline const QString kProbar = QStringLiteral("probar");
inline const QString kBuscar = QStringLiteral("buscar");
// The verdict of a port the search passed over (another program holds it...).
inline const QString kSkipped = QStringLiteral("skipped");
// What `error` says when it is not a sentence: the built-in simulator did not
// start, the log cannot be written.
inline const QString kErrorSimulador = QStringLiteral("simulador");
inline const QString kErrorRegistro = QStringLiteral("registro");

// Why a port did not open, or would not: "free" (it would), "absent", "inUse",
// "permissionDenied", "notAPort", "error", and the network's "connectionRefused",
// "hostNotFound", "noRoute", "connectionTimedOut".
QString ClaveFallo(FalloApertura fallo);

// Why an exchange failed: "none", "timeout", "hungUp", "nak", "badStatus"...
std::string ClaveMotivo(MotivoFallo motivo);

// What a connection check found: "answers", "silent", "cannotOpen"...
QString ClaveVeredicto(VeredictoSondeo veredicto);

// How a request ended, for the log's `result`: "interrumpido" when a signal
// cut it short, else by its exit status: "aceptado", "error-fiscal",
// "error-comunicacion", "datos-invalidos", "puerto-guardado-invalido",
// "falla-interna".
QString ClaveResultado(int codigo, bool interrumpido);

}  // namespace cotelor::json
