// Floor page: React alone rendering one element, in place of the app, after the same entry script,
// stylesheet and font.
import { createRoot } from 'react-dom/client';
import { Dot } from '../dot';

performance.mark('kelvra:app');
createRoot(document.getElementById('root')!).render(<Dot />);
