# What a shipped program gets on top of the common options: the link optimises across its files
# (see tarn_product_library) and drops every section nothing reaches, release builds carry no
# symbols, and the import table is checked after each link.

# System DLLs a shipped program may import: the ones the programs use, so that a new one shows
# at the link. Everything else (the compiler's run-time DLLs above all) must be linked in
# statically; version.dll is for the tests only.
set(TARN_ALLOWED_IMPORTS
    comctl32.dll gdi32.dll kernel32.dll msvcrt.dll shell32.dll user32.dll)

# 32-bit Windows decorates C symbols with a leading underscore.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(tarn_c_prefix "_")
else()
  set(tarn_c_prefix "")
endif()

function(tarn_release_program target)
  target_compile_options(${target} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-flto>")
  target_link_options(${target} PRIVATE
    # In one piece: this compiler, split into several pieces, loses the private copies it makes
    # of a function across them (undefined "[clone .lto_priv.0]") or stops with an internal error.
    "$<$<NOT:$<CONFIG:Debug>>:-flto;-flto-partition=one;-fuse-linker-plugin>"
    -Wl,--gc-sections
    $<$<NOT:$<CONFIG:Debug>>:-s>
    # The run-time's default terminate handler prints the exception's demangled type to stderr,
    # which a GUI program does not have; it alone pulls the demangler and the C library's
    # printf into the link. The plain handler ends the program the same way: abort().
    "-Wl,--defsym,${tarn_c_prefix}_ZN9__gnu_cxx27__verbose_terminate_handlerEv=${tarn_c_prefix}abort")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${target}>
            "-DALLOWED=${TARN_ALLOWED_IMPORTS}" -P ${CMAKE_SOURCE_DIR}/cmake/check_imports.cmake
    VERBATIM)
endfunction()
