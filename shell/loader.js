(function () {
  "use strict";

  var RETRY_MS = 15000;
  var loader = document.getElementById("loader");
  var timer = null;

  function setState(state) {
    loader.setAttribute("data-state", state);
  }

  // The page to open instead of the web app's start: the shell passes it as "path" when it brings
  // the loader back after that page could not be fetched. Anyone who can navigate the window can
  // write this query, so only a path on the web app's own origin is taken.
  function pageToOpen(origin) {
    var path = new URLSearchParams(window.location.search).get("path");
    if (!path || path.charAt(0) !== "/" || path.charAt(1) === "/" || path.indexOf("\\") !== -1) {
      return origin;
    }
    try {
      var page = new URL(path, origin);
      return page.origin === new URL(origin).origin ? page.href : origin;
    } catch (error) {
      return origin;
    }
  }

  function scheduleRetry() {
    timer = setTimeout(attempt, RETRY_MS);
  }

  function attempt() {
    if (timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
    setState("loading");
    window.__FW_INTERNALS__.invoke("probe_web_app", {}).then(
      function (result) {
        if (result.status === "ok") {
          // Replace, so the loader does not stay in the window's back history.
          window.location.replace(pageToOpen(result.origin));
          return;
        }
        // The probe cannot tell a missing network from an unreachable service; when the system
        // says it is online, the service is the likelier culprit.
        var offlineButOnline = result.status === "offline" && navigator.onLine;
        setState(offlineButOnline ? "trouble" : result.status);
        scheduleRetry();
      },
      function () {
        setState("trouble");
        scheduleRetry();
      }
    );
  }

  document.getElementById("retry").addEventListener("click", attempt);
  window.addEventListener("online", attempt);
  attempt();
})();
