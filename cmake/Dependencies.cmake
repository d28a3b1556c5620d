# Third-party packages, all from Debian (scripts/install-deps.sh).
set(CMAKE_AUTOMOC ON)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Svg SvgWidgets Concurrent DBus Multimedia Test HttpServer WebSockets)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network DBus)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Qt6Keychain REQUIRED)
find_package(ZXing REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
qcoro_enable_coroutines()

# Qt's test library bakes absolute build and source dirs into every test's
# compile flags (for QFINDTESTDATA, which we don't use). They would make each
# clone miss the compiler cache and reject the cached precompiled headers.
set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
