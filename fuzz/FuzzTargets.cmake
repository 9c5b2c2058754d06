# The fuzz entry points (fuzz/<name>.cpp, each an LLVMFuzzerTestOneInput)
# and the libraries each one links. Used by fuzz/ for the libFuzzer
# executables and by tests/fuzz/ for the corpus replay tests.
set(AMV_FUZZ_TARGETS fuzz_inifile fuzz_desembaralhar fuzz_hexdecode fuzz_separarporta fuzz_intervalo)
set(AMV_FUZZ_LIBS_fuzz_inifile platform_ini)
set(AMV_FUZZ_LIBS_fuzz_desembaralhar data Qt6::Core)
set(AMV_FUZZ_LIBS_fuzz_hexdecode data)
set(AMV_FUZZ_LIBS_fuzz_separarporta data)
set(AMV_FUZZ_LIBS_fuzz_intervalo app_lib)
