// What MOD's host does with a pedal's page once it is filled, as its GUI
// format describes it, for a test to look at: each control element shows its
// port's value (a film moves its strip of frames, frames as wide as the
// element, to the frame of the value's place in the range; a switch is given
// the class "on" or "off"), the footswitch and its light show the bypass,
// and the page's own script hears the start. Sets the title to "ready", or
// to "failed: ..." naming what went wrong.
(function () {
    const setup = JSON.parse(document.getElementById('setup').textContent);
    const pedal = document.querySelector('.mod-pedal');

    function loaded(url) {
        return new Promise(function (resolve, reject) {
            const image = new Image();
            image.onload = function () { resolve(image); };
            image.onerror = function () { reject(new Error('cannot load ' + url)); };
            image.src = url;
        });
    }

    function backgroundOf(element) {
        const found = /url\("?([^")]*)"?\)/.exec(getComputedStyle(element).backgroundImage);
        if (!found)
            throw new Error(element.getAttribute('mod-port-symbol') + ' has no picture');
        return found[1];
    }

    async function showFilm(element, port, value) {
        const image = await loaded(backgroundOf(element));
        const width = element.clientWidth;
        const frames = Math.floor(image.width / width);
        const steps = port.toggled ? 2 : frames;
        const step = Math.max(0, Math.min(steps - 1,
            Math.floor((value - port.minimum) * (steps - 1) / (port.maximum - port.minimum))));
        const frame = Math.min(frames - 1, step * Math.floor(frames / (steps - 1)));
        element.style.backgroundPosition = (-frame * width) + 'px 0px';
    }

    function showSwitch(element, on) {
        element.classList.toggle('on', on);
        element.classList.toggle('off', !on);
    }

    // The jQuery calls a page's script makes of its icon.
    function wrapped(nodes) {
        return {
            find: function (selector) {
                const found = [];
                nodes.forEach(function (node) { found.push(...node.querySelectorAll(selector)); });
                return wrapped(found);
            },
            css: function (property, value) {
                nodes.forEach(function (node) { node.style[property] = value; });
                return this;
            },
        };
    }

    async function show() {
        const waits = [];
        for (const element of pedal.querySelectorAll('[mod-role=input-control-port]')) {
            const symbol = element.getAttribute('mod-port-symbol');
            const port = setup.ports[symbol];
            if (!port)
                throw new Error('no port ' + symbol);
            const value = symbol in setup.values ? setup.values[symbol] : port.default;
            if (element.getAttribute('mod-widget') === 'switch')
                showSwitch(element, value !== port.minimum);
            else
                waits.push(showFilm(element, port, value));
        }
        for (const element of pedal.querySelectorAll('[mod-role=bypass]'))
            showSwitch(element, setup.bypassed);
        for (const element of pedal.querySelectorAll('[mod-role=bypass-light]'))
            showSwitch(element, !setup.bypassed);
        await Promise.all(waits);
        if (setup.script) {
            let method;
            eval('method = ' + setup.script);
            method({event: {type: 'start'}, values: setup.values, icon: wrapped([pedal])});
        }
    }

    show().then(function () { document.title = 'ready'; },
                function (error) { document.title = 'failed: ' + error.message; });
})();
