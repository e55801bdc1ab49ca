# The plug-in's identity: every name, code and version that hosts see comes
# from here and nowhere else.
set(QUORVEL_PRODUCT_NAME "BRASK Quorvel")
set(QUORVEL_DESCRIPTION "Quorvel")
set(QUORVEL_COMPANY_NAME "Velmora")
set(QUORVEL_COMPANY_WEBSITE "")
set(QUORVEL_COMPANY_EMAIL "")
set(QUORVEL_VERSION "1.0.3")
set(QUORVEL_MANUFACTURER_CODE "Manu")
set(QUORVEL_PLUGIN_CODE "Lguc")
set(QUORVEL_VST3_CATEGORIES Fx Distortion Dynamics)
set(QUORVEL_LV2_URI "https://velmora.audio/plugins/quorvel")
set(QUORVEL_BUNDLE_ID "audio.velmora.quorvel")
