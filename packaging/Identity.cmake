# The plug-in's identity: every name, code and version that hosts see comes
# from here and nowhere else. It is read before project(), so the project's
# version is this one too; the shared code, the tests and the packaging
# scripts take it over through the two functions below.
set(QUORVEL_PRODUCT_NAME "BRASK Quorvel")
set(QUORVEL_DESCRIPTION "Quorvel")
set(QUORVEL_COMPANY_NAME "Velmora")
# The maker's address as the About overlay shows it. The VST3 factory's URL
# field has always shipped empty, so the plug-in's own website entry stays so.
set(QUORVEL_COMPANY_URL "https://velmora.audio")
set(QUORVEL_COMPANY_WEBSITE "")
set(QUORVEL_COMPANY_EMAIL "")
set(QUORVEL_VERSION "1.0.3")
set(QUORVEL_MANUFACTURER_CODE "Manu")
set(QUORVEL_PLUGIN_CODE "Lguc")
set(QUORVEL_VST3_CATEGORIES Fx Distortion Dynamics)
set(QUORVEL_LV2_URI "https://velmora.audio/plugins/quorvel")
# The terms the plug-in is licensed under, at the maker's site (LV2 hosts
# show it as the plug-in's license).
set(QUORVEL_LICENSE_URL "https://velmora.audio/license")
set(QUORVEL_BUNDLE_ID "audio.velmora.quorvel")
set(QUORVEL_CLAP_ID "audio.velmora.quorvel")
set(QUORVEL_CLAP_DESCRIPTION "A clipper with a soft-to-hard knee, 2x oversampling on request and a 0 dBFS ceiling")
set(QUORVEL_CLAP_FEATURES "audio-effect distortion mono stereo")

# The four-character codes as the 32-bit numbers hosts compare.
foreach(code MANUFACTURER PLUGIN)
    string(HEX "${QUORVEL_${code}_CODE}" hex)
    set(QUORVEL_${code}_ID "0x${hex}")
endforeach()
list(JOIN QUORVEL_VST3_CATEGORIES "|" QUORVEL_VST3_CATEGORY)

set(quorvel_identity_strings PRODUCT_NAME DESCRIPTION COMPANY_NAME COMPANY_URL VERSION
    MANUFACTURER_CODE PLUGIN_CODE VST3_CATEGORY LV2_URI LICENSE_URL BUNDLE_ID CLAP_ID CLAP_DESCRIPTION
    CLAP_FEATURES)

# Hands the identity to a target's code as QUORVEL_<NAME> macros: strings,
# and QUORVEL_MANUFACTURER_ID and QUORVEL_PLUGIN_ID as numbers.
function(quorvel_identity_definitions target scope)
    foreach(name IN LISTS quorvel_identity_strings)
        target_compile_definitions(${target} ${scope} "QUORVEL_${name}=\"${QUORVEL_${name}}\"")
    endforeach()
    target_compile_definitions(${target} ${scope}
        QUORVEL_MANUFACTURER_ID=${QUORVEL_MANUFACTURER_ID}
        QUORVEL_PLUGIN_ID=${QUORVEL_PLUGIN_ID})
endfunction()

# Puts the identity into the environment of script tests, as QUORVEL_<NAME>.
function(quorvel_identity_environment)
    set(environment "")
    foreach(name IN LISTS quorvel_identity_strings)
        list(APPEND environment "QUORVEL_${name}=${QUORVEL_${name}}")
    endforeach()
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT ${environment})
endfunction()
