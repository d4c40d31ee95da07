// Floor page: React alone rendering one line, in place of the app, after the same entry script,
// stylesheet and font.
import { createRoot } from 'react-dom/client';

performance.mark('kelvra:app');
createRoot(document.getElementById('root')!).render(<p>Kelvra</p>);
