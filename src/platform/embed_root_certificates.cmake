# Writes OUTPUT: a C++ source holding every certificate of ROOTS_DIR (*.crt, PEM) as one blob.
# Run at build time (cmake -P), so the program carries the public roots it was built with.
file(GLOB _certs "${ROOTS_DIR}/*.crt")
list(SORT _certs)
if(NOT _certs)
  message(FATAL_ERROR "no root certificates in ${ROOTS_DIR}")
endif()
set(_pem "")
foreach(_cert IN LISTS _certs)
  file(READ "${_cert}" _text)
  string(REPLACE "\r" "" _text "${_text}")
  if(NOT _text MATCHES "^-----BEGIN CERTIFICATE-----\n")
    message(FATAL_ERROR "${_cert} is not a PEM certificate")
  endif()
  if(NOT _text MATCHES "\n$")
    string(APPEND _text "\n")
  endif()
  string(APPEND _pem "${_text}")
endforeach()
list(LENGTH _certs _count)
# PEM holds no ")" and no quote, so a raw string carries it unchanged.
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${ROOTS_DIR} at build time; do not edit.\n"
  "#include \"platform/root_certificates.h\"\n\n"
  "namespace quorvel {\n"
  "namespace {\n"
  "constexpr char kPem[] = R\"pem(${_pem})pem\";\n"
  "}  // namespace\n\n"
  "std::string_view built_in_root_certificates() { return {kPem, sizeof kPem - 1}; }\n"
  "size_t built_in_root_certificate_count() { return ${_count}; }\n\n"
  "}  // namespace quorvel\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
