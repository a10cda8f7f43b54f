# Included where the executable is defined, on macOS only: the executable becomes an app bundle
# with its Info.plist and an icon made from the project's SVG. Not built or tested on the Linux
# machines; see the README for what a macOS build needs.
set(VANTREL_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/${VANTREL_APP_ID}.svg)
set(VANTREL_ICONSET ${CMAKE_CURRENT_BINARY_DIR}/${VANTREL_APP_ID}.iconset)
set(VANTREL_ICNS ${CMAKE_CURRENT_BINARY_DIR}/${VANTREL_APP_ID}.icns)

# iconutil wants each size at 1x and 2x; rsvg-convert (librsvg) draws them from the SVG.
find_program(VANTREL_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(VANTREL_ICONUTIL iconutil REQUIRED)
set(vantrel_icon_commands)
foreach(size 16 32 128 256 512)
    math(EXPR double "${size} * 2")
    list(APPEND vantrel_icon_commands
         COMMAND ${VANTREL_RSVG_CONVERT} -w ${size} -h ${size} -o ${VANTREL_ICONSET}/icon_${size}x${size}.png
                 ${VANTREL_ICON_SVG}
         COMMAND ${VANTREL_RSVG_CONVERT} -w ${double} -h ${double}
                 -o ${VANTREL_ICONSET}/icon_${size}x${size}@2x.png ${VANTREL_ICON_SVG})
endforeach()
add_custom_command(
    OUTPUT ${VANTREL_ICNS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTREL_ICONSET}
    ${vantrel_icon_commands}
    COMMAND ${VANTREL_ICONUTIL} --convert icns --output ${VANTREL_ICNS} ${VANTREL_ICONSET}
    DEPENDS ${VANTREL_ICON_SVG}
    VERBATIM)
target_sources(vantrel-firmware-uploader PRIVATE ${VANTREL_ICNS})
set_source_files_properties(${VANTREL_ICNS} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)

set_target_properties(vantrel-firmware-uploader PROPERTIES
    MACOSX_BUNDLE ON
    MACOSX_BUNDLE_INFO_PLIST ${PROJECT_SOURCE_DIR}/packaging/macos/Info.plist.in
    MACOSX_BUNDLE_GUI_IDENTIFIER ${VANTREL_APP_ID}
    MACOSX_BUNDLE_BUNDLE_NAME "Vantrel Firmware Uploader"
    MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
    MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
    MACOSX_BUNDLE_ICON_FILE ${VANTREL_APP_ID}.icns)
