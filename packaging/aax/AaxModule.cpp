// The seven entry points of the AAX module.

#include "AaxDescription.h"
#include "AaxInstance.h"

#if defined(_WIN32)
#define QUORVEL_AAX_EXPORT extern "C" __declspec(dllexport)
#else
#define QUORVEL_AAX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using namespace QuorvelAax;

namespace
{
// Hosts may start the module more than once; JUCE is set up by the first
// start and torn down by the matching last shutdown.
int startCount = 0;
} // namespace

QUORVEL_AAX_EXPORT Result ACFGetSDKVersion(uint64_t* version)
{
    // The pointer is tested before it is written through, and a failed call leaves the host's
    // variable as it was.
    if (version == nullptr)
        return resultInvalidArgument;
    *version = sdkVersion;
    return resultSuccess;
}

QUORVEL_AAX_EXPORT Result ACFStartup(void*)
{
    // The count is read before it is raised: three starts leave it at 3, but only the first, which
    // found 0, sets JUCE up.
    if (startCount++ == 0)
        juce::initialiseJuce_GUI();
    return resultSuccess;
}

QUORVEL_AAX_EXPORT Result ACFShutdown(void*)
{
    // Testing the count before lowering it keeps a stray shutdown from taking it to -1, where the
    // next start would not find 0 and would skip the set-up. After two starts, the first shutdown
    // gives 1 and the second gives 0 and tears down.
    if (startCount > 0 && --startCount == 0)
        juce::shutdownJuce_GUI();
    return resultSuccess;
}

QUORVEL_AAX_EXPORT Result ACFCanUnloadNow(void*)
{
    return liveObjects() == 0 ? resultSuccess : resultNotYet;
}

QUORVEL_AAX_EXPORT Result ACFRegisterPlugin(void*, ICollection* collection)
{
    if (collection == nullptr)
        return resultNullObject;
    return registerPlugin(*collection);
}

QUORVEL_AAX_EXPORT Result ACFRegisterComponent(void*, uint32_t index, const char** classId)
{
    // Index 0 answers with the parameters class, 1 with the GUI class; 2 and above are refused.
    constexpr const char* classes[] = {parametersClassId, guiClassId};
    if (classId == nullptr || index >= std::size(classes))
        return resultInvalidArgument;
    *classId = classes[index];
    return resultSuccess;
}

QUORVEL_AAX_EXPORT Result ACFGetClassFactory(void*, const char* classId, void** creationFunction)
{
    if (classId == nullptr || creationFunction == nullptr)
        return resultInvalidArgument;

    // As a string, the id is compared by its text, so the host may pass its own copy.
    const juce::String requested(classId);
    if (requested == parametersClassId)
        *creationFunction = reinterpret_cast<void*>(&createParameters);
    else if (requested == guiClassId)
        *creationFunction = reinterpret_cast<void*>(&createGui);
    else
        return resultInvalidArgument;
    return resultSuccess;
}
