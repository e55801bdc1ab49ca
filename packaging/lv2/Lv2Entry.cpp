// The entry points an LV2 host looks up in the binary: the plug-in's
// descriptor and its editor's, each a table of named calls into Instance
// and Ui.

#include "Lv2Instance.h"
#include "Lv2Ports.h"
#include "Lv2Ui.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>

namespace QuorvelLv2
{
namespace
{
// The handle is the Instance pointer that instantiate gave out, valid until cleanup deletes it.
Instance& instanceOf(LV2_Handle handle)
{
    return *static_cast<Instance*>(handle);
}

LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features)
{
    // Ownership passes to the host here and ends in cleanup. A rate that is not above zero gives
    // an empty pointer, and the null handle tells the host that instantiation failed.
    return Instance::create(sampleRate, features).release();
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    instanceOf(handle).connect(port, data);
}

void activate(LV2_Handle handle)
{
    instanceOf(handle).activate();
}

void run(LV2_Handle handle, uint32_t frames)
{
    instanceOf(handle).run(frames);
}

void deactivate(LV2_Handle handle)
{
    instanceOf(handle).deactivate();
}

void cleanup(LV2_Handle handle)
{
    delete &instanceOf(handle);
}

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store,
                           LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
{
    return instanceOf(handle).save(store, state);
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                              LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
{
    return instanceOf(handle).restore(retrieve, state);
}

// The host keeps a pointer to this table, so it has to outlive every instance.
const LV2_State_Interface stateInterface{saveState, restoreState};

const void* extensionData(const char* uri)
{
    // Null is the answer for an interface the plug-in does not offer.
    return std::strcmp(uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
}

// Defined ahead of the descriptor, which keeps a pointer into its text: variables in one file are
// initialised in order, so the string has to come first and must not change afterwards.
const std::string pluginUri = QUORVEL_LV2_URI;
const LV2_Descriptor descriptor{pluginUri.c_str(), instantiate, connectPort,  activate, run,
                                deactivate,        cleanup,     extensionData};

// The editor.
Ui& uiOf(LV2UI_Handle handle)
{
    return *static_cast<Ui*>(handle);
}

LV2UI_Handle instantiateUi(const LV2UI_Descriptor*, const char*, const char*,
                           LV2UI_Write_Function write, LV2UI_Controller controller,
                           LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    Ui::HostCalls host;
    host.write = write;
    host.controller = controller;
    // Features the host does not list come back as null, here as well as for the instance and the
    // parent below.
    host.resize = static_cast<const LV2UI_Resize*>(hostFeature(features, LV2_UI__resize));
    host.touch = static_cast<const LV2UI_Touch*>(hostFeature(features, LV2_UI__touch));
    // With instance access the host passes the plug-in's own handle, the pointer released by
    // instantiate, so the editor reaches the running Instance directly and both must live in one
    // process.
    auto* instance =
        static_cast<Instance*>(const_cast<void*>(hostFeature(features, LV2_INSTANCE_ACCESS_URI)));
    // On failure the widget is left unwritten and there is nothing to free; on success the host
    // owns the Ui until cleanupUi.
    auto ui = Ui::create(instance, const_cast<void*>(hostFeature(features, LV2_UI__parent)), host);
    if (ui == nullptr)
        return nullptr;
    *widget = ui->widget();
    return ui.release();
}

void cleanupUi(LV2UI_Handle handle)
{
    delete &uiOf(handle);
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer)
{
    // Format 0 is LV2's plain float value for a control port. Other formats or sizes are ignored,
    // so the cast below reads exactly one float.
    if (format == 0 && size == sizeof(float) && buffer != nullptr)
        uiOf(handle).portEvent(port, *static_cast<const float*>(buffer));
}

int idleUi(LV2UI_Handle handle)
{
    uiOf(handle).idle();
    // Zero tells the host that the editor is still open and wants further idle calls.
    return 0;
}

const LV2UI_Idle_Interface idleInterface{idleUi};

const void* uiExtensionData(const char* uri)
{
    return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
}

// As with the plug-in's URI, the string owns the text its descriptor points to and so precedes it.
const std::string uiUri = uriWith("ui").toStdString();
const LV2UI_Descriptor uiDescriptor{uiUri.c_str(), instantiateUi, cleanupUi, portEvent,
                                    uiExtensionData};
} // namespace
} // namespace QuorvelLv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    // Hosts count the index up from 0 until they get null, so index 1 ends the list after one
    // plug-in.
    return index == 0 ? &QuorvelLv2::descriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? &QuorvelLv2::uiDescriptor : nullptr;
}
