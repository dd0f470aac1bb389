// Stand-in page used until the real interface is built: shows whether the
// host's bridge answers.
async function invoke(cmd, args = {}) {
  const reply = await window.webkit.messageHandlers.velmar.postMessage(
    JSON.stringify({ cmd, args }),
  );
  return JSON.parse(reply);
}

const status = document.getElementById('status');
invoke('auth_status')
  .then((signedIn) => {
    status.textContent = signedIn ? 'Вход выполнен' : 'Вход не выполнен';
  })
  .catch((error) => {
    status.textContent = error instanceof Error ? error.message : String(error);
  });
window.velmarInvoke = invoke;
