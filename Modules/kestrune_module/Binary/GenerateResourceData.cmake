# Writes one C++ file that holds every resource file as a constant byte array,
# followed by a zero byte so that texts can be read as zero-terminated strings.
#
#   cmake -DOUTPUT=<file.cpp> -DRESOURCES=<file|file|...> -P GenerateResourceData.cmake
#
# A resource's name is its file name with every character that is not a letter
# or digit dropped, and the extension's dot replaced by "_" ("cog.svg" gives
# cog_svg). The names are declared in ResourceIndex.h.

if(NOT OUTPUT OR NOT RESOURCES)
    message(FATAL_ERROR "GenerateResourceData: OUTPUT and RESOURCES are required")
endif()

string(REPLACE "|" ";" RESOURCES "${RESOURCES}")

set(code "// Generated at build time from the files in Modules/kestrune_module/Binary; do not edit.\n\n")
string(APPEND code "#include \"ResourceIndex.h\"\n\nnamespace kestrune::ResourceIndex\n{\n\n")

foreach(resource IN LISTS RESOURCES)
    if(NOT EXISTS "${resource}")
        message(FATAL_ERROR "GenerateResourceData: ${resource} does not exist")
    endif()

    get_filename_component(fileName "${resource}" NAME)
    string(FIND "${fileName}" "." dot REVERSE)

    if(dot LESS 0)
        message(FATAL_ERROR "GenerateResourceData: ${fileName} has no extension")
    endif()

    string(SUBSTRING "${fileName}" 0 ${dot} stem)
    math(EXPR extensionStart "${dot} + 1")
    string(SUBSTRING "${fileName}" ${extensionStart} -1 extension)
    string(REGEX REPLACE "[^A-Za-z0-9]" "" stem "${stem}")
    string(REGEX REPLACE "[^A-Za-z0-9]" "" extension "${extension}")
    set(name "${stem}_${extension}")

    file(SIZE "${resource}" size)
    file(READ "${resource}" hex HEX)

    # Twenty bytes per line, each as 0xNN.
    string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\1\n    " hex "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")

    string(APPEND code "// ${fileName}\n")
    string(APPEND code "static const unsigned char ${name}Data[] =\n{\n    ${hex}0x00\n};\n\n")
    string(APPEND code "const char* const ${name} = reinterpret_cast<const char*> (${name}Data);\n")
    string(APPEND code "const int ${name}Size = ${size};\n\n")
endforeach()

string(APPEND code "} // namespace kestrune::ResourceIndex\n")

# Rewrite only on change, so that an unchanged resource set compiles nothing.
set(temporary "${OUTPUT}.tmp")
file(WRITE "${temporary}" "${code}")
file(COPY_FILE "${temporary}" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${temporary}")
