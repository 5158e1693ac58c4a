// The page image-list loader's script: extract() lists the page's pictures, each URL once, in page order.
// A URL never holds the loader's separator "|,|"; data: URLs longer than 16 MiB are left out, so that one
// page cannot fill the memory with a single address.
function extract() {
    var limit = 16 * 1024 * 1024;
    var seen = Object.create(null);
    var urls = [];
    function add(url) {
        if (typeof url !== 'string' || url.length === 0 || url.length > limit || url.indexOf('|,|') !== -1)
            return;
        if (seen[url])
            return;
        seen[url] = true;
        urls.push(url);
    }
    var images = document.images || [];
    for (var i = 0; i < images.length; ++i)
        add(images[i].currentSrc || images[i].src);
    var inputs = document.querySelectorAll('input[type=image][src]');
    for (var j = 0; j < inputs.length; ++j)
        add(inputs[j].src);
    return urls;
}
