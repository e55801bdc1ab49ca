/* A sequencer with no MIDI at all, for running Qtractor where there is no
 * /dev/snd (a build machine, a container): preloaded, it answers the ALSA
 * sequencer calls that need a device. One client, no other clients or
 * ports, no events ever; the descriptor it offers for polling never becomes
 * readable. Calls on the opaque info structures stay with alsa-lib. JACK's
 * audio path is not touched. */
#include <alsa/asoundlib.h>
#include <errno.h>
#include <poll.h>
#include <unistd.h>

/* These definitions take the place of alsa-lib's functions of the same names and share three
   statics. snd_seq_open makes this pipe, the poll calls hand out its read end, and the input calls
   report that nothing has arrived. Nothing here writes to the pipe or closes either end: a closed
   write end would wake pollers with a hang-up. The value -1 means not made yet. */
static int quiet[2] = {-1, -1};
/* Only its address is used, as a non-null handle that every open shares; no function here reads
   through it. */
static char handle;

int snd_seq_open(snd_seq_t** seq, const char* name, int streams, int mode)
{
    (void)name, (void)streams, (void)mode;
    /* A second open finds quiet[0] set and reuses the pipe, so repeated opens use up no further
       descriptors. */
    if (quiet[0] < 0 && pipe(quiet) != 0)
        return -errno;
    *seq = (snd_seq_t*)&handle;
    return 0;
}

/* The pipe stays open because another open may still be polling the same descriptor. */
int snd_seq_close(snd_seq_t* seq)
{
    (void)seq;
    return 0;
}
int snd_seq_client_id(snd_seq_t* seq)
{
    (void)seq;
    return 128;
}
int snd_seq_set_client_name(snd_seq_t* seq, const char* name)
{
    (void)seq, (void)name;
    return 0;
}

/* Next port number. Deleting a port does not lower it: create gives 0, then 1, and after deleting
   0 the next is 2, so no two ports share a number. */
static int ports = 0;
int snd_seq_create_simple_port(snd_seq_t* seq, const char* name, unsigned int caps,
                               unsigned int type)
{
    (void)seq, (void)name, (void)caps, (void)type;
    return ports++;
}
int snd_seq_delete_simple_port(snd_seq_t* seq, int port)
{
    (void)seq, (void)port;
    return 0;
}

int snd_seq_alloc_queue(snd_seq_t* seq)
{
    (void)seq;
    return 0;
}
int snd_seq_free_queue(snd_seq_t* seq, int q)
{
    (void)seq, (void)q;
    return 0;
}
int snd_seq_set_queue_tempo(snd_seq_t* seq, int q, snd_seq_queue_tempo_t* t)
{
    (void)seq, (void)q, (void)t;
    return 0;
}
/* Reports success but leaves t as the caller filled it. */
int snd_seq_get_queue_tempo(snd_seq_t* seq, int q, snd_seq_queue_tempo_t* t)
{
    (void)seq, (void)q, (void)t;
    return 0;
}
int snd_seq_set_queue_timer(snd_seq_t* seq, int q, snd_seq_queue_timer_t* t)
{
    (void)seq, (void)q, (void)t;
    return 0;
}
int snd_seq_get_queue_status(snd_seq_t* seq, int q, snd_seq_queue_status_t* s)
{
    (void)seq, (void)q, (void)s;
    return 0;
}
int snd_seq_control_queue(snd_seq_t* seq, int q, int type, int value, snd_seq_event_t* ev)
{
    (void)seq, (void)q, (void)type, (void)value, (void)ev;
    return 0;
}

int snd_seq_drain_output(snd_seq_t* seq)
{
    (void)seq;
    return 0;
}
int snd_seq_drop_input(snd_seq_t* seq)
{
    (void)seq;
    return 0;
}
int snd_seq_drop_output(snd_seq_t* seq)
{
    (void)seq;
    return 0;
}
int snd_seq_event_input(snd_seq_t* seq, snd_seq_event_t** ev)
{
    (void)seq;
    *ev = NULL;
    /* The answer of a non-blocking read with no input. It comes at once whatever mode was passed
       to open. */
    return -EAGAIN;
}
int snd_seq_event_input_pending(snd_seq_t* seq, int fetch)
{
    (void)seq, (void)fetch;
    return 0;
}
/* The event is dropped, not buffered, so snd_seq_drain_output can truthfully report 0 left. */
int snd_seq_event_output(snd_seq_t* seq, snd_seq_event_t* ev)
{
    (void)seq, (void)ev;
    return 0;
}
int snd_seq_event_output_direct(snd_seq_t* seq, snd_seq_event_t* ev)
{
    (void)seq, (void)ev;
    return 0;
}
int snd_seq_free_event(snd_seq_event_t* ev)
{
    (void)ev;
    return 0;
}
int snd_seq_remove_events(snd_seq_t* seq, snd_seq_remove_events_t* r)
{
    (void)seq, (void)r;
    return 0;
}

/* Must match the number of entries snd_seq_poll_descriptors fills, as callers size their array by
   it. */
int snd_seq_poll_descriptors_count(snd_seq_t* seq, short events)
{
    (void)seq, (void)events;
    return 1;
}
int snd_seq_poll_descriptors(snd_seq_t* seq, struct pollfd* fds, unsigned int space, short events)
{
    (void)seq;
    if (space < 1)
        return 0;
    fds[0].fd = quiet[0];
    fds[0].events = events;
    fds[0].revents = 0;
    return 1;
}

int snd_seq_get_any_client_info(snd_seq_t* seq, int client, snd_seq_client_info_t* info)
{
    (void)seq, (void)client, (void)info;
    return -ENOENT;
}
int snd_seq_get_any_port_info(snd_seq_t* seq, int client, int port, snd_seq_port_info_t* info)
{
    (void)seq, (void)client, (void)port, (void)info;
    return -ENOENT;
}
int snd_seq_get_port_info(snd_seq_t* seq, int port, snd_seq_port_info_t* info)
{
    (void)seq, (void)port, (void)info;
    return 0;
}
int snd_seq_set_port_info(snd_seq_t* seq, int port, snd_seq_port_info_t* info)
{
    (void)seq, (void)port, (void)info;
    return 0;
}
/* A negative result ends a caller's enumeration loop on its first step, so it sees no clients. */
int snd_seq_query_next_client(snd_seq_t* seq, snd_seq_client_info_t* info)
{
    (void)seq, (void)info;
    return -ENOENT;
}
int snd_seq_query_next_port(snd_seq_t* seq, snd_seq_port_info_t* info)
{
    (void)seq, (void)info;
    return -ENOENT;
}
int snd_seq_query_port_subscribers(snd_seq_t* seq, snd_seq_query_subscribe_t* subs)
{
    (void)seq, (void)subs;
    return -ENOENT;
}
/* Accepted but not recorded: snd_seq_query_port_subscribers still finds none afterwards. */
int snd_seq_subscribe_port(snd_seq_t* seq, snd_seq_port_subscribe_t* sub)
{
    (void)seq, (void)sub;
    return 0;
}
int snd_seq_unsubscribe_port(snd_seq_t* seq, snd_seq_port_subscribe_t* sub)
{
    (void)seq, (void)sub;
    return 0;
}
