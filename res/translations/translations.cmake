# The translations of both programs' texts: one .ts file per language,
# kept in the repository and brought up to date from the sources with
#   cmake --build build --target update_translations
# (lupdate reads every tr(), QT_TRANSLATE_NOOP and form string of cli/,
# job/, platform/, ui/ and res/). Each build compiles them with lrelease
# into share/quirelle/translations/ beside bin/, where the programs look
# for them, in the build tree as once installed.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

set(QUIRELLE_LANGUAGES de)
set(ts_files)
foreach(language ${QUIRELLE_LANGUAGES})
  list(APPEND ts_files ${CMAKE_CURRENT_SOURCE_DIR}/translations/quirelle_${language}.ts)
endforeach()
set(QUIRELLE_TS_FILES ${ts_files} CACHE INTERNAL "The translation sources")
set(QUIRELLE_QM_DIR ${PROJECT_BINARY_DIR}/share/quirelle/translations CACHE INTERNAL
    "Where the built translations go, beside bin/")

# The options every run of lupdate takes: the project root for the
# includes (so tr() finds its class's namespace), no line numbers (so a
# change elsewhere in a file leaves the .ts alone), no vanished texts.
set(QUIRELLE_LUPDATE_OPTIONS -I ${PROJECT_SOURCE_DIR} -locations none -no-obsolete
    -silent CACHE INTERNAL "lupdate's options")
set(QUIRELLE_LUPDATE_SOURCES cli job platform ui res CACHE INTERNAL "What lupdate reads")

set(qm_files)
foreach(ts ${QUIRELLE_TS_FILES})
  get_filename_component(name ${ts} NAME_WE)
  set(qm ${QUIRELLE_QM_DIR}/${name}.qm)
  add_custom_command(
    OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIRELLE_QM_DIR}
    COMMAND Qt6::lrelease -silent ${ts} -qm ${qm}
    DEPENDS ${ts}
    COMMENT "Compiling the translation ${name}"
    VERBATIM)
  list(APPEND qm_files ${qm})
endforeach()
add_custom_target(quirelle_translations ALL DEPENDS ${qm_files})
install(FILES ${qm_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/quirelle/translations)

add_custom_target(update_translations
  COMMAND Qt6::lupdate ${QUIRELLE_LUPDATE_OPTIONS} ${QUIRELLE_LUPDATE_SOURCES}
          -ts ${QUIRELLE_TS_FILES}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Bringing the translations up to date with the sources"
  VERBATIM)
