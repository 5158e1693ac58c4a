// Run by the share target in the shared page once it has loaded. Its value is a text: "images" and then the page's
// picture addresses, one a line, in page order and each once; or "error" and then what went wrong.
(function () {
    try {
        var seen = {};
        var images = [];
        var add = function (address) {
            if (typeof address !== "string" || address === "" || seen[address])
                return;
            if (address.indexOf("http://") !== 0 && address.indexOf("https://") !== 0)
                return;
            if (address.indexOf("\n") !== -1 || address.indexOf("\r") !== -1)
                return;
            seen[address] = true;
            images.push(address);
        };
        var pictures = document.images;
        for (var i = 0; i < pictures.length; ++i)
            add(pictures[i].currentSrc || pictures[i].src);
        return "images\n" + images.join("\n");
    } catch (error) {
        var message = error && error.message ? error.message : String(error);
        return "error\n" + message;
    }
})();
